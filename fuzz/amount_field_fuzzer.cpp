// CheckAmountField on arbitrary ten-character columns: it never stops the run and
// never reads the console; a refused column and the caller's value stay exactly
// as they were, with the file-error message shown; an accepted one is the value
// ParseAmount gives, one the column can show again.
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>

#include "checks/amount_field.h"
#include "fuzz_support.h"

namespace {

using namespace tarvelonix;

constexpr std::string_view FileError =
    " \r\n \r\n          Error found in file.\r\n          Non-numerical character.\r\n"
    "          Check file and correct.\r\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzzing::AsText(data, size);
  // The column itself, then what the caller's result held before: NaN included.
  const std::string column = fuzzing::Filled(bytes, AmountFieldWidth);
  Amount before = -7.0f;
  if (size >= AmountFieldWidth + sizeof(Amount)) {
    std::memcpy(&before, data + AmountFieldWidth, sizeof before);
  }

  std::istringstream input("1.00\r\n");  // a read would show as a lost line
  std::ostringstream output;
  Console console(input, output, false);
  TextField<10> field(column);
  Amount result = before;
  const std::int32_t code = CheckAmountField(result, field, console);
  console.FinishRun();

  TARVELONIX_REQUIRE(code == 0 || code == 1);
  TARVELONIX_REQUIRE(input.tellg() == 0);
  bool onlyAmountCharacters = true;
  for (const char c : column)
    onlyAmountCharacters = onlyAmountCharacters && (c == ' ' || c == '.' || IsDigit(c));
  const ParsedAmount parsed = ParseAmount(column);

  if (code == 1) {
    TARVELONIX_REQUIRE(field.View() == column);
    TARVELONIX_REQUIRE(std::memcmp(&result, &before, sizeof result) == 0);
    TARVELONIX_REQUIRE(output.str() == FileError);
    TARVELONIX_REQUIRE(!onlyAmountCharacters || parsed.error != 0 ||
                       !FitsAmountField(parsed.value));
    return 0;
  }
  TARVELONIX_REQUIRE(onlyAmountCharacters && parsed.error == 0);
  TARVELONIX_REQUIRE(result == parsed.value && result >= 0);
  TARVELONIX_REQUIRE(FitsAmountField(result));
  TARVELONIX_REQUIRE(field.IsBlank());
  TARVELONIX_REQUIRE(output.str().empty());
  // The reloaded ledger writes the value back; that column must reload again to
  // the same column.
  const AmountText written = FormatAmount(result);
  TextField<10> again(written.View());
  Amount reread = -7.0f;
  TARVELONIX_REQUIRE(CheckAmountField(reread, again, console) == 0);
  TARVELONIX_REQUIRE(FormatAmount(reread).View() == written.View());
  return 0;
}
