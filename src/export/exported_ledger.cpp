// Header texts and plain amounts of an exported ledger.
#include "export/exported_ledger.h"

#include <charconv>

#include "text/ledger_format.h"

namespace tarvelonix {

namespace {

// Header texts are cut as views straight from the stored ledger lines, so they last only as long
// as the ledger's buffer, while amounts are built as new strings from the ledger's own amount
// format.
std::string_view HeaderField(const LineBuffer& buffer, std::int32_t lineNumber, std::size_t column,
                             std::size_t width) {
  return LineColumns(buffer.lines[static_cast<std::size_t>(lineNumber)], column, width);
}

}  // namespace

std::string_view ExportedLedger::AccountName() const {
  return WithoutPadding(
      HeaderField(buffer, AccountLineNumber, AccountNameColumn, AccountNameWidth));
}

std::string_view ExportedLedger::AccountId() const {
  return WithoutPadding(HeaderField(buffer, AccountIdLineNumber, AccountIdColumn, AccountIdWidth));
}

std::string_view ExportedLedger::OpeningDate() const {
  return HeaderField(buffer, OpeningDateLineNumber, OpeningDateColumn, OpeningDateWidth);
}

std::string_view WithoutPadding(std::string_view field) {
  // Only blanks at the end are cut: leading blanks, tabs and NULs stay, and a field of nothing but
  // blanks gives an empty view.
  const std::size_t last = field.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : field.substr(0, last + 1);
}

std::string PlainAmount(Amount value) {
  const AmountText field = FormatAmount(value);
  if (field[0] == '*') {
    // A single-precision value has at most 39 digits before the point, so sign, point and decimals
    // fit in 64 characters and the conversion cannot run out of room.
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, static_cast<double>(value),
                                       std::chars_format::fixed, AmountDecimals);
    return std::string(text, written.ptr);
  }
  const std::string_view digits = TrimBlanks(field.View());
  // The sign is taken off first so that the 0 lands between it and the point: "-.50" becomes
  // "-0.50", and ".50" becomes "0.50".
  const bool negative = digits[0] == '-';
  const std::string_view magnitude = digits.substr(negative ? 1 : 0);
  std::string text = negative ? "-" : "";
  if (magnitude[0] == '.') text += '0';
  text += magnitude;
  return text;
}

}  // namespace tarvelonix
