// Starts tarvelonix-import on the real standard output and error output.
#include <ostream>

#include "companion/companion_front.h"
#include "import/import_program.h"

int main(int argc, char** argv) {
  return tarvelonix::RunCompanionMain(
      argc, argv,
      [](int count, const char* const* arguments, std::ostream& out, std::ostream& err) {
        return tarvelonix::RunImport(count, arguments, out, err);
      });
}
