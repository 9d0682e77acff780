// The command-line options that say how a bank's file is read, the same in
// every program that reads one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "bank/bank_statement.h"

namespace tarvelonix {

// For a bank option (--delimiter, --skip, --date-format, --date, --code,
// --amount, --debit, --credit, --balance with a value; --decimal-comma
// alone): the one-line reason its value is wrong, or an empty text once it
// is taken. Nothing for any other name.
std::optional<std::string> TakeBankOption(std::string_view name, std::string_view value,
                                          BankOptions& options);

// What is wrong with the options taken together, or an empty text.
std::string BankOptionsFault(const BankOptions& options);

// The options' lines of --help, each ended by a line feed.
extern const std::string_view BankOptionsHelp;

}  // namespace tarvelonix
