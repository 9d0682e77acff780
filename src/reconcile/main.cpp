// Starts tarvelonix-reconcile on the real standard output and error output.
#include <ostream>

#include "companion/companion_front.h"
#include "reconcile/reconcile_program.h"

int main(int argc, char** argv) {
  return tarvelonix::RunCompanionMain(
      argc, argv,
      [](int count, const char* const* arguments, std::ostream& out, std::ostream& err) {
        return tarvelonix::RunReconcile(count, arguments, out, err);
      });
}
