// How each kind of ledger line is built from its values; the layout itself is
// named in text/ledger_format.h.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "text/amount_text.h"
#include "text/ledger_format.h"
#include "text/text_field.h"

namespace tarvelonix {

// One line of the ledger file, without its line end.
struct LedgerLine {
  std::array<char, LedgerLineCapacity> chars{};
  std::size_t length = 0;

  std::string_view View() const { return std::string_view(chars.data(), length); }
};

// The values a line shows. Each kind takes only its own: the account line and
// the I.D. line `text`, the opening-date line `date`, the balance line
// `balance`, the entry line date, code, credit, debit and balance, the TOTALS
// line the date of the last entry, the total credits (`credit`), the total
// debits (`debit`) and the final balance (`balance`).
struct LedgerLineValues {
  TextField<AccountNameWidth> text;  // 20 characters, the I.D. alike
  TextField<EntryDateWidth> date;    // 8 characters, the opening date alike
  TextField<EntryCodeWidth> code;    // 7 characters
  Amount credit = 0;
  Amount debit = 0;
  Amount balance = 0;
};

// Lays out one line of the given kind: literal texts, fixed runs of blanks,
// text fields in their full length and every amount through FormatAmount.
LedgerLine FormatLedgerLine(LineKind kind, const LedgerLineValues& values);

}  // namespace tarvelonix
