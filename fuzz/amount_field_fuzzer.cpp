// ConvertAmountField, the reading of every amount column of a reloaded ledger,
// on arbitrary ten-character columns: a column is refused exactly when it holds
// a character other than a blank, a digit or a point, is no single number, or
// holds a value the column could not show again; an accepted one is the value
// ParseAmount gives, and the column it writes back reloads to the same column.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "checks/amount_field.h"
#include "fuzz_support.h"

namespace {

using namespace tarvelonix;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzzing::AsText(data, size);
  const std::string column = fuzzing::Filled(bytes, AmountFieldWidth);
  const AmountText field(column);
  const std::optional<Amount> result = ConvertAmountField(field);

  bool onlyAmountCharacters = true;
  for (const char c : column)
    onlyAmountCharacters = onlyAmountCharacters && (c == ' ' || c == '.' || IsDigit(c));
  const ParsedAmount parsed = ParseAmount(column);

  if (!result) {
    TARVELONIX_REQUIRE(!onlyAmountCharacters || parsed.fault != AmountFault::None ||
                       !FitsAmountField(parsed.value));
    return 0;
  }
  TARVELONIX_REQUIRE(onlyAmountCharacters && parsed.fault == AmountFault::None);
  TARVELONIX_REQUIRE(*result == parsed.value && *result >= 0);
  TARVELONIX_REQUIRE(FitsAmountField(*result));
  // The reloaded ledger writes the value back; that column must reload again to
  // the same column.
  const AmountText written = FormatAmount(*result);
  const std::optional<Amount> reread = ConvertAmountField(written);
  TARVELONIX_REQUIRE(reread && FormatAmount(*reread).View() == written.View());
  return 0;
}
