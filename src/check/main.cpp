// Starts tarvelonix-check on the real standard output and error output.
#include <iostream>

#include "check/check_program.h"
#include "system/program_start.h"

int main(int argc, char** argv) {
  // Before anything can be opened or written.
  tarvelonix::PrepareProcess();
  std::ios::sync_with_stdio(false);
  const int status = tarvelonix::RunCheck(argc - 1, argv + 1, std::cout, std::cerr);
  std::cerr.flush();
  return status;
}
