// ParseAmount on arbitrary fields, and FormatAmount on arbitrary values: no field
// ends otherwise than in a value or an error number, the fields the checks hand
// over read as their digits say, and what FormatAmount wrote reads back to itself.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "text/amount_text.h"

namespace {

using namespace tarvelonix;

bool IsAmountCharacter(char c) { return c == ' ' || c == '.' || IsDigit(c); }

// Fields of blanks, digits and points, the only ones the two checks let through:
// the value their digits give read in extended precision, two implied decimals
// without a point; two points are an error, 6102 when no digit came first.
void CheckCleanedField(std::string_view field, const ParsedAmount& parsed) {
  std::string digits;
  int points = 0;
  bool digitBeforeSecondPoint = false;
  for (const char c : field) {
    if (c == ' ') continue;
    // A zero ahead of everything else counts for nothing, not even as a digit.
    if (c == '0' && digits.empty()) continue;
    if (c == '.' && ++points == 2) {
      digitBeforeSecondPoint = digits.find_first_not_of('.') != std::string::npos;
      break;
    }
    digits += c;
  }
  if (points >= 2) {
    TARVELONIX_REQUIRE(parsed.fault == (digitBeforeSecondPoint
                                            ? AmountFault::CharactersAfterNumber
                                            : AmountFault::SecondPointBeforeDigit));
    return;
  }
  TARVELONIX_REQUIRE(parsed.fault == AmountFault::None);
  if (digits.find_first_of("123456789") == std::string::npos) {
    TARVELONIX_REQUIRE(parsed.value == 0 && !std::signbit(parsed.value));
    return;
  }
  if (points == 0) digits += "e-2";
  const auto expected =
      static_cast<Amount>(static_cast<double>(std::strtold(digits.c_str(), nullptr)));
  TARVELONIX_REQUIRE(parsed.value == expected);
}

void CheckFormatted(Amount value) {
  const AmountText field = FormatAmount(value);
  const std::string_view text = field.View();
  TARVELONIX_REQUIRE(text.size() == 10);
  if (text == "**********") {
    TARVELONIX_REQUIRE(!FitsAmountField(value));
    return;
  }
  TARVELONIX_REQUIRE(FitsAmountField(value));
  // Right-aligned: blanks, an optional minus, digits, the point and two decimals.
  const std::size_t first = text.find_first_not_of(' ');
  TARVELONIX_REQUIRE(first != std::string_view::npos && first <= 7);
  TARVELONIX_REQUIRE(text[7] == '.' && IsDigit(text[8]) && IsDigit(text[9]));
  for (std::size_t i = first; i < 7; ++i) {
    TARVELONIX_REQUIRE(IsDigit(text[i]) || (i == first && text[i] == '-'));
  }
  if (text[first] == '-') TARVELONIX_REQUIRE(value < 0);

  if (!(value >= 0)) return;
  // A zero or positive column reads back as the nearest single-precision value
  // of its text, which is written the same way again.
  const ParsedAmount parsed = ParseAmount(text);
  TARVELONIX_REQUIRE(parsed.fault == AmountFault::None);
  TARVELONIX_REQUIRE(parsed.value ==
                     static_cast<Amount>(std::strtod(std::string(text).c_str(), nullptr)));
  TARVELONIX_REQUIRE(FormatAmount(parsed.value).View() == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view field = fuzzing::AsText(data, size);
  const ParsedAmount parsed = ParseAmount(field);
  TARVELONIX_REQUIRE(parsed.fault == AmountFault::None ||
                     parsed.fault == AmountFault::SecondPointBeforeDigit ||
                     parsed.fault == AmountFault::CharactersAfterNumber ||
                     parsed.fault == AmountFault::OutOfRange);
  if (parsed.fault != AmountFault::None) {
    TARVELONIX_REQUIRE(parsed.value == 0);
  } else {
    TARVELONIX_REQUIRE(std::isfinite(parsed.value));
  }

  // Only the first ten characters are read.
  const std::string_view first = field.substr(0, AmountFieldWidth);
  if (size > first.size()) {
    const ParsedAmount cut = ParseAmount(first);
    TARVELONIX_REQUIRE(cut.fault == parsed.fault);
    TARVELONIX_REQUIRE(std::memcmp(&cut.value, &parsed.value, sizeof(Amount)) == 0);
  }
  bool cleaned = true;
  for (const char c : first) cleaned = cleaned && IsAmountCharacter(c);
  if (cleaned) CheckCleanedField(first, parsed);

  // The same bytes, read as single-precision values.
  for (std::size_t at = 0; at + sizeof(Amount) <= size && at < 16; at += sizeof(Amount)) {
    Amount value = 0;
    std::memcpy(&value, data + at, sizeof value);
    CheckFormatted(value);
  }
  return 0;
}
