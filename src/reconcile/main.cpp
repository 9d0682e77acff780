// Starts tarvelonix-reconcile on the real standard output and error output.
#include "companion/companion_front.h"
#include "reconcile/reconcile_program.h"

int main(int argc, char** argv) {
  return tarvelonix::RunCompanionMain(argc, argv, tarvelonix::RunReconcile);
}
