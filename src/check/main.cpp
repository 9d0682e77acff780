// Starts tarvelonix-check on the real standard output and error output.
#include "check/check_program.h"
#include "companion/companion_front.h"

int main(int argc, char** argv) {
  return tarvelonix::RunCompanionMain(argc, argv, tarvelonix::RunCheck);
}
