// Starts tarvelonix-reconcile on the real standard output and error output.
#include <iostream>

#include "reconcile/reconcile_program.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const int status = tarvelonix::RunReconcile(argc - 1, argv + 1, std::cout, std::cerr);
  std::cerr.flush();
  return status;
}
