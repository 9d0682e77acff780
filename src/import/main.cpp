// Starts tarvelonix-import on the real standard output and error output.
#include <iostream>

#include "import/import_program.h"
#include "system/program_start.h"

int main(int argc, char** argv) {
  // Before anything can be opened or written.
  tarvelonix::PrepareProcess();
  std::ios::sync_with_stdio(false);
  const int status = tarvelonix::RunImport(argc - 1, argv + 1, std::cout, std::cerr);
  std::cerr.flush();
  return status;
}
