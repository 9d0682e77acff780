// The arguments that stand in for blank names, and the console's prompt.
#include "system/missing_file_name.h"

#include <string.h>

#include <algorithm>
#include <charconv>
#include <string_view>

#include "system/console.h"
#include "system/fatal_stop.h"
#include "text/text_field.h"

namespace tarvelonix {

namespace {

constexpr std::string_view LineEnd = "\r\n";

}  // namespace

const char* CommandArguments::TakeNext() {
  if (values_ == nullptr || next_ >= count_) return nullptr;
  const char* value = values_[next_++];
  return value == nullptr ? "" : value;
}

std::size_t AskMissingFileName(Console& console, CommandArguments& arguments, int unit,
                               char (&name)[MaxFileNameLength]) {
  if (const char* argument = arguments.TakeNext()) {
    const std::string_view given = TrimBlanks(std::string_view(
        argument, static_cast<std::size_t>(
                      std::find(argument, argument + ArgumentNameLength, '\0') - argument)));
    if (!given.empty()) {
      std::copy(given.begin(), given.end(), name);
      return given.size();
    }
  }
  // The owed line end goes ahead of the request, but the console still owes
  // one: only a line written, a terminal read and the end of the run settle it.
  if (console.LineOpen()) console.WriteRaw(LineEnd);
  char unitDigits[12];
  const auto digits = std::to_chars(unitDigits, unitDigits + sizeof unitDigits, unit);
  for (;;) {
    console.WriteRaw("File name missing or blank - please enter file name");
    console.WriteRaw(LineEnd);
    console.WriteRaw("UNIT ");
    console.WriteRaw(
        std::string_view(unitDigits, static_cast<std::size_t>(digits.ptr - unitDigits)));
    console.WriteRaw("? ");
    char typed[PromptedNameLength];
    std::size_t length = 0;
    if (!console.ReadTypedLine(typed, sizeof typed, length)) {
      FatalIoStop(EndOfFile, IoStatement::Read, "CON");
    }
    const std::string_view given = TrimBlanks(std::string_view(typed, length));
    if (!given.empty()) {
      std::copy(given.begin(), given.end(), name);
      return given.size();
    }
  }
}

}  // namespace tarvelonix
