// ReadEntryDate on arbitrary typed lines: it returns with the first well-formed
// date in the MM/DD/YY form after one error report per malformed line before it,
// or, when no line is a date, stops the run at the end of the console input with
// the caller's date untouched.
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "checks/entry_date.h"
#include "fuzz_support.h"
#include "system/fatal_stop.h"

namespace {

using namespace tarvelonix;

// The date a typed field gives, found by the four shapes a date can be typed in
// (M and D one digit, MM and DD two, s a non-digit, x anything, Y one or two
// digits with anything after); no date when the field fits none of them.
std::optional<std::string> ExpectedDate(const std::string& field) {
  const auto d = [&field](std::size_t position) { return IsDigit(field[position - 1]); };
  const auto at = [&field](std::size_t position) { return field[position - 1]; };
  const auto year = [&](std::size_t from) {
    return d(from + 1) ? std::string{at(from), at(from + 1)} : std::string{'0', at(from)};
  };
  if (!d(1)) return std::nullopt;
  if (d(2) && d(4) && d(5) && d(7)) {  // MM x DD x Y
    return std::string{at(1), at(2), '/', at(4), at(5), '/'} + year(7);
  }
  if (d(2) && d(4) && !d(5) && d(6)) {  // MM x D s Y
    return std::string{at(1), at(2), '/', '0', at(4), '/'} + year(6);
  }
  if (!d(2) && d(3) && d(4) && d(6)) {  // M s DD x Y
    return std::string{'0', at(1), '/', at(3), at(4), '/'} + year(6);
  }
  if (!d(2) && d(3) && !d(4) && d(5)) {  // M s D s Y
    return std::string{'0', at(1), '/', '0', at(3), '/'} + year(5);
  }
  return std::nullopt;
}

std::size_t Count(const std::string& text, std::string_view what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view typed = fuzzing::AsText(data, size);
  const std::vector<std::string> lines = fuzzing::ConsoleLines(typed);

  std::istringstream input{std::string(typed)};
  std::ostringstream output;
  Console console(input, output, false);
  InputField text;
  EntryDate entryDate("--------");
  try {
    console.ReadTextField(text);  // the loop's read of the date question
  } catch (const FatalStop& stop) {
    TARVELONIX_REQUIRE(lines.empty());
    return 0;
  }
  TARVELONIX_REQUIRE(!lines.empty());
  TARVELONIX_REQUIRE(text.View() == fuzzing::TypedField(lines[0], 10));

  std::size_t good = 0;
  std::optional<std::string> expected;
  for (; good < lines.size(); ++good) {
    expected = ExpectedDate(fuzzing::TypedField(lines[good], 10));
    if (expected) break;
  }

  bool returned = false;
  try {
    ReadEntryDate(console, text, entryDate);
    returned = true;
  } catch (const FatalStop& stop) {
    TARVELONIX_REQUIRE(stop.Number() == EndOfFile && stop.UnitName() == "CON");
  }
  const std::string shown = output.str();
  if (!expected) {
    TARVELONIX_REQUIRE(!returned);
    TARVELONIX_REQUIRE(entryDate.View() == "--------");
    TARVELONIX_REQUIRE(Count(shown, "Error in date.") == lines.size());
    return 0;
  }
  TARVELONIX_REQUIRE(returned);
  const std::string_view date = entryDate.View();
  TARVELONIX_REQUIRE(date == *expected);
  constexpr std::size_t DigitPositions[] = {0, 1, 3, 4, 6, 7};
  for (const std::size_t digit : DigitPositions) TARVELONIX_REQUIRE(IsDigit(date[digit]));
  TARVELONIX_REQUIRE(date[2] == '/' && date[5] == '/');
  TARVELONIX_REQUIRE(text.IsBlank());
  TARVELONIX_REQUIRE(Count(shown, "Error in date.") == good);
  return 0;
}
