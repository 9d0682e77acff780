// Starts tarvelonix-import on the real standard output and error output.
#include <iostream>

#include "import/import_program.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const int status = tarvelonix::RunImport(argc - 1, argv + 1, std::cout, std::cerr);
  std::cerr.flush();
  return status;
}
