// The transaction code an imported row gets: its letter, then the start of
// the bank's reference or description as the code field can hold it.
#pragma once

#include <string_view>

#include "text/ledger_format.h"

namespace tarvelonix {

// 'C' or 'D', then the first six bytes of `source` that can stand in a
// ledger: blanks around it are dropped and blanks inside kept; control
// bytes, DEL, bytes of no well-formed UTF-8 character and the C1 controls
// are left out, and a character that would not fit whole stays out.
TransactionCode BankCode(char letter, std::string_view source);

}  // namespace tarvelonix
