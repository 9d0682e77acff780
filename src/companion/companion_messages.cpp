// What a companion program tells, and the end of its standard output.
#include "companion/companion_messages.h"

#include <ostream>

namespace tarvelonix {

std::ostream& Tell(std::ostream& err, const CompanionProgram& program) {
  return err << program.name << ": ";
}

int TellHelpOrVersion(const CompanionProgram& program, const CommandLine& line, std::ostream& out,
                      std::ostream& err) {
  if (line.help) {
    out << program.usage << '\n' << program.help;
  } else {
    out << program.name << ' ' << TARVELONIX_VERSION << '\n';
  }
  out.flush();
  if (out) return CompanionDone;
  Tell(err, program) << "standard output: write failed\n";
  return CompanionFailed;
}

int TellWrongCommandLine(const CompanionProgram& program, std::string_view fault,
                         std::ostream& err) {
  Tell(err, program);
  // The fault quotes what was given: a line end or an escape in it is shown,
  // not acted on, so that the fault stays one line and shows what was typed.
  constexpr char Hex[] = "0123456789abcdef";
  for (const char c : fault) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      err << "\\n";
    } else if (c == '\t') {
      err << "\\t";
    } else if (c == '\r') {
      err << "\\r";
    } else if (byte < 0x20 || byte == 0x7f) {
      err << "\\x" << Hex[byte >> 4] << Hex[byte & 0xf];
    } else {
      err << c;
    }
  }
  err << '\n' << program.usage;
  return CompanionUsage;
}

bool FinishCompanionOutput(const CompanionProgram& program, std::ostream& out, std::ostream& err) {
  out.flush();
  if (out) return true;
  Tell(err, program) << "standard output: write failed\n";
  return false;
}

void TellRefusal(std::ostream& err, const LedgerRefusal& refusal) {
  for (std::size_t i = 0; i < refusal.LineCount(); ++i) {
    const RefusalLine line = refusal.Line(i);
    err << line.text << line.field << '\n';
  }
}

}  // namespace tarvelonix
