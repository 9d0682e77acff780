// ExpandOptionsFiles: each options file read through the seam, its lines
// made arguments.
#include "bank/options_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "system/descriptor.h"
#include "system/fatal_stop.h"
#include "system/ledger_locks.h"

namespace tarvelonix {

namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// The file's text, or why it cannot be read.
Checked<std::string> ReadWhole(const SystemCalls& calls, const std::string& path) {
  std::string text;
  const Descriptor fd(calls, Retrying([&] {
                        return calls.open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY, 0);
                      }));
  if (!fd.IsOpen()) return Wrong{"cannot open: " + std::string(IoErrorText(OpeningFailure(errno)))};
  struct stat status {};
  if (calls.fstat(fd.Get(), &status) != 0 || S_ISDIR(status.st_mode))
    return Wrong{"a folder, no file"};
  std::array<char, 4096> block{};
  for (;;) {
    const ssize_t got = Retrying([&] { return calls.read(fd.Get(), block.data(), block.size()); });
    if (got < 0) return Wrong{"cannot read: " + std::string(std::strerror(errno))};
    if (got == 0) return text;
    text.append(block.data(), static_cast<std::size_t>(got));
    if (text.size() > MaxOptionsFileBytes) {
      return Wrong{"larger than " + std::to_string(MaxOptionsFileBytes) +
                   " bytes, more than options"};
    }
  }
}

// The file's lines as arguments, or why one is none.
Checked<> TakeLines(const std::string& name, std::string_view text,
                    std::vector<std::string>& held) {
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t end = text.find('\n');
    const std::string_view line = Trimmed(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == '#') continue;
    const std::string where = name + ":" + std::to_string(lineNumber) + ": ";
    if (line.substr(0, 2) != "--" || line.size() == 2) {
      return Wrong{where + "not an option: each line of an options file is --NAME [VALUE]"};
    }
    // --NAME=VALUE is one argument whatever the value holds; else the name
    // ends at the first blank and the rest of the line is its value.
    const std::size_t equals = line.find('=');
    const std::size_t blank = line.find_first_of(" \t");
    const bool joined = equals != std::string_view::npos && equals < blank;
    const std::string_view option = joined ? line : line.substr(0, blank);
    if (option.substr(0, option.find('=')) == "--options") {
      return Wrong{where + "an options file names no other"};
    }
    // Held as one argument "--NAME=VALUE": a value that begins with "-" is
    // the line's value, never an option of its own, and a flag's line with
    // more on it is told as a flag given a value, not read as a file's name.
    if (joined || blank == std::string_view::npos) {
      held.emplace_back(option);
    } else {
      held.emplace_back(std::string(option) + "=" + std::string(Trimmed(line.substr(blank))));
    }
  }
  return Done{};
}

}  // namespace

Checked<ExpandedArguments> ExpandOptionsFiles(const SystemCalls& calls, int count,
                                              const char* const* arguments) {
  // Built where it is handed back: the arguments point into the strings held,
  // which a move of the result keeps where they are and a copy would not.
  Checked<ExpandedArguments> result = ExpandedArguments{};
  ExpandedArguments& expanded = result.Value();
  std::vector<const char*> own;
  std::vector<std::size_t> fileStarts;
  bool optionsEnded = false;
  for (int i = 0; i < count; ++i) {
    const std::string_view argument = arguments[i];
    if (!optionsEnded && argument == "--") optionsEnded = true;
    std::string_view file;
    if (!optionsEnded && argument == "--options") {
      if (i + 1 == count) return Wrong{"--options needs a value"};
      file = arguments[++i];
      if (file.substr(0, 2) == "--") {
        return Wrong{"--options needs a file's name, not the option " + std::string(file) +
                     " that follows it (a name that begins with -- is written --options=" +
                     std::string(file) + ")"};
      }
    } else if (!optionsEnded && argument.substr(0, 10) == "--options=") {
      file = argument.substr(10);
    } else {
      own.push_back(arguments[i]);
      continue;
    }
    const std::string name(file);
    const Checked<std::string> text =
        name.empty() ? Wrong{"an empty name is no file"} : ReadWhole(calls, name);
    if (!text) return Wrong{"--options " + name + ": " + text.Fail().reason};
    if (Checked<> taken = TakeLines(name, text.Value(), expanded.held); !taken) return taken.Fail();
  }
  for (const std::string& argument : expanded.held) expanded.arguments.push_back(argument.c_str());
  expanded.fromFiles = static_cast<int>(expanded.held.size());
  expanded.arguments.insert(expanded.arguments.end(), own.begin(), own.end());
  return result;
}

}  // namespace tarvelonix
