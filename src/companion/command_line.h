// A companion program's command line, read in one style for all of them:
// options as "--name VALUE" or "--name=VALUE", flags, --help, --version, "--".
#pragma once

#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace tarvelonix {

// Each takes one option's value or one operand, and answers the one-line
// reason it is wrong, or an empty text.
using OptionTaker = std::function<std::string(std::string_view name, std::string_view value)>;
using OperandTaker = std::function<std::string(std::string_view operand)>;

struct CommandLine {
  bool help = false;
  bool version = false;
  std::string fault;  // empty when the line was right
};

// Reads the arguments (without the program's name) in order: "--" ends the
// options; "--help" and "--version" stop the reading; each name of
// valueOptions takes its value as "--name VALUE" or "--name=VALUE"; every
// other argument that begins with "-" (except "-" itself) is an unknown
// option; an empty operand is no ledger. The first fault, --help or --version
// met ends the reading, so the takers see nothing after it.
CommandLine ReadCommandLine(int count, const char* const* arguments,
                            std::initializer_list<std::string_view> valueOptions,
                            const OptionTaker& takeOption, const OperandTaker& takeOperand);

// The same, where the names of flagOptions stand alone ("--all") and are
// given to takeOption with an empty value; "--all=x" is a fault.
CommandLine ReadCommandLine(int count, const char* const* arguments,
                            std::initializer_list<std::string_view> flagOptions,
                            std::initializer_list<std::string_view> valueOptions,
                            const OptionTaker& takeOption, const OperandTaker& takeOperand);

// The same, for names gathered from more than one list (a program's own and
// the bank options it shares).
CommandLine ReadCommandLine(int count, const char* const* arguments,
                            std::span<const std::string_view> flagOptions,
                            std::span<const std::string_view> valueOptions,
                            const OptionTaker& takeOption, const OperandTaker& takeOperand);

}  // namespace tarvelonix
