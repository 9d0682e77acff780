// The companion programs' command line, read in order up to its first fault.
#include "companion/command_line.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace tarvelonix {

CommandLine ReadCommandLine(int count, const char* const* arguments,
                            std::initializer_list<std::string_view> valueOptions,
                            const OptionTaker& takeOption, const OperandTaker& takeOperand) {
  return ReadCommandLine(count, arguments, {}, valueOptions, takeOption, takeOperand);
}

CommandLine ReadCommandLine(int count, const char* const* arguments,
                            std::initializer_list<std::string_view> flagOptions,
                            std::initializer_list<std::string_view> valueOptions,
                            const OptionTaker& takeOption, const OperandTaker& takeOperand) {
  return ReadCommandLine(
      count, arguments, std::span<const std::string_view>(flagOptions.begin(), flagOptions.size()),
      std::span<const std::string_view>(valueOptions.begin(), valueOptions.size()), takeOption,
      takeOperand);
}

CommandLine ReadCommandLine(int count, const char* const* arguments,
                            std::span<const std::string_view> flagOptions,
                            std::span<const std::string_view> valueOptions,
                            const OptionTaker& takeOption, const OperandTaker& takeOperand,
                            std::span<const std::string_view> repeatableOptions, int overridable) {
  CommandLine line;
  bool optionsEnded = false;
  std::string_view optionLikeName;  // the first name after "--" that looks like an option
  // The value each value option was given so far, on the command line and
  // in the options files.
  std::vector<std::optional<std::string_view>> given(valueOptions.size());
  std::vector<std::optional<std::string_view>> givenInFiles(valueOptions.size());
  for (int i = 0; i < count; ++i) {
    const std::string_view argument = arguments[i];
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
      if (argument.empty()) {
        line.fault = "an empty name is no ledger";
        return line;
      }
      if (optionsEnded && optionLikeName.empty() && argument[0] == '-' && argument != "-") {
        optionLikeName = argument;
      }
      line.fault = takeOperand(argument);
      if (!line.fault.empty()) {
        // "-- --continue H.LED f.csv" is refused at its third name: the
        // fault says why the option was a name.
        if (!optionLikeName.empty()) {
          line.fault += " (after --, " + std::string(optionLikeName) + " is a name, not an option)";
        }
        return line;
      }
      continue;
    }
    if (argument == "--help") {
      line.help = true;
      return line;
    }
    if (argument == "--version") {
      line.version = true;
      return line;
    }
    // --name VALUE or --name=VALUE
    const std::size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    if (std::find(flagOptions.begin(), flagOptions.end(), name) != flagOptions.end()) {
      if (equals != std::string_view::npos) {
        line.fault = std::string(name) + " takes no value";
        return line;
      }
      line.fault = takeOption(name, {});
      if (!line.fault.empty()) return line;
      continue;
    }
    const auto known = std::find(valueOptions.begin(), valueOptions.end(), name);
    if (known == valueOptions.end()) {
      line.fault = "unknown option " + std::string(name);
      return line;
    }
    const bool fromCommandLine = i >= overridable;
    std::string_view value;
    if (equals != std::string_view::npos) {
      value = argument.substr(equals + 1);
    } else if (!fromCommandLine) {
      // An options file's line gives its value on it (held joined): the
      // next line, or the command line's first argument, is never taken.
      line.fault = std::string(name) + " needs a value on its line of the options file";
      return line;
    } else if (i + 1 < count) {
      value = arguments[++i];
      if (value.substr(0, 2) == "--") {
        line.fault = value == "--" ? std::string(name) + " needs a value before --"
                                   : std::string(name) + " needs a value, not the option " +
                                         std::string(value) +
                                         " that follows it (a value that begins with -- is "
                                         "written " +
                                         std::string(name) + "=" + std::string(value) + ")";
        return line;
      }
    } else {
      line.fault = std::string(name) + " needs a value";
      return line;
    }
    // The command line's values and the files' are told apart: the command
    // line may give again what a file gives, and wins.
    const std::size_t at = static_cast<std::size_t>(known - valueOptions.begin());
    std::optional<std::string_view>& earlier = fromCommandLine ? given[at] : givenInFiles[at];
    if (std::find(repeatableOptions.begin(), repeatableOptions.end(), name) ==
        repeatableOptions.end()) {
      if (earlier && *earlier != value) {
        line.fault = std::string(name) + " given twice" +
                     (fromCommandLine ? "" : " in the options files") + ", as " +
                     std::string(*earlier) + " and as " + std::string(value) + ": give it once";
        return line;
      }
      earlier = value;
    }
    line.fault = takeOption(name, value);
    if (!line.fault.empty()) return line;
  }
  return line;
}

}  // namespace tarvelonix
