// The command-line options that say how a bank's file is read, the same in
// every program that reads one: their names, their help and their taking,
// each written here once.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "bank/bank_statement.h"
#include "companion/companion_result.h"

namespace tarvelonix {

// The bank options that stand alone, and those that take a value.
inline constexpr std::string_view BankFlagOptions[] = {"--decimal-comma", "--no-header"};
inline constexpr std::string_view BankValueOptions[] = {
    "--delimiter",  "--skip",        "--date-format", "--date",     "--code",
    "--amount",     "--debit",       "--credit",      "--balance",  "--direction",
    "--debit-mark", "--credit-mark", "--encoding",    "--skip-row", "--skip-end"};

// The bank options that may be given again, each value taken.
inline constexpr std::string_view BankRepeatableOptions[] = {"--skip-row"};

// A program's own option names followed by the bank's of that kind, for
// ReadCommandLine.
std::vector<std::string_view> WithBankFlags(std::initializer_list<std::string_view> own);
std::vector<std::string_view> WithBankValues(std::initializer_list<std::string_view> own);

// Whether the name is one of the bank options above.
bool IsBankOption(std::string_view name);

// Takes a bank option's value into options, or answers why it is wrong; a
// name that is no bank option is wrong too.
Checked<> TakeBankOption(std::string_view name, std::string_view value, BankOptions& options);

// The options taken together, or what is wrong with them.
Checked<> CheckBankOptions(const BankOptions& options);

// The options' lines of --help, each ended by a line feed.
extern const std::string_view BankOptionsHelp;

}  // namespace tarvelonix
