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
// met ends the reading, so the takers see nothing after it. An operand's
// fault after "--" names the first name there that looks like an option.
// A value never begins with "--" in the form "--name VALUE": that is the next
// option, and "--continue --through ..." would take "--through" for a name;
// such a value is written "--name=--VALUE". A value option given twice with
// two values is a fault rather than the last silently counting (the same
// value twice is the same line).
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
// the bank options it shares). Each name of repeatableOptions may be given
// again, every value taken ("--skip-row"); the first `overridable` arguments
// (the options files') may be given again by the command line, which wins,
// but not twice among themselves, and each gives its value joined
// ("--days=3"), never taking the argument after it.
CommandLine ReadCommandLine(int count, const char* const* arguments,
                            std::span<const std::string_view> flagOptions,
                            std::span<const std::string_view> valueOptions,
                            const OptionTaker& takeOption, const OperandTaker& takeOperand,
                            std::span<const std::string_view> repeatableOptions = {},
                            int overridable = 0);

}  // namespace tarvelonix
