// Starts tarvelonix-import on the real standard output and error output.
#include "companion/companion_front.h"
#include "import/import_program.h"

int main(int argc, char** argv) {
  return tarvelonix::RunCompanionMain(argc, argv, tarvelonix::RunImport);
}
