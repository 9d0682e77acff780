// The one in-process harness of a run: typed answers in, what was shown out,
// byte for byte, through a console in redirected mode over string streams; the
// error output; and the file units on them, as the program builds them.
#pragma once

#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "system/console.h"
#include "system/files.h"
#include "system/system_calls.h"

namespace tarvelonix::testing {

class RedirectedRun {
 public:
  // `arguments` stand in for blank file names, as the command line's do.
  explicit RedirectedRun(std::string typed = "", std::vector<std::string> arguments = {},
                         const SystemCalls& calls = RealSystemCalls())
      : input(std::move(typed)), arguments_(std::move(arguments)) {
    for (const std::string& argument : arguments_) argumentValues_.push_back(argument.c_str());
    files_ = std::make_unique<FileUnits>(console, errors, Arguments(), calls);
  }
  RedirectedRun(const RedirectedRun&) = delete;
  RedirectedRun& operator=(const RedirectedRun&) = delete;

  // The run's file units; they hold a run's buffers, so they live on the heap.
  FileUnits& Files() { return *files_; }

  // Everything shown, with the line end owed at the end of a run written too.
  std::string Shown() {
    console.FinishRun();
    return output.str();
  }

  // The typed lines nobody has read yet.
  std::string Unread() {
    std::ostringstream rest;
    rest << input.rdbuf();
    return rest.str();
  }

  // The command-line arguments given, for further file units of the same run.
  CommandArguments Arguments() const {
    return CommandArguments(static_cast<int>(argumentValues_.size()), argumentValues_.data());
  }

  std::istringstream input;
  std::ostringstream output;
  std::ostringstream errors;
  Console console{input, output, false};

 private:
  std::vector<std::string> arguments_;
  std::vector<const char*> argumentValues_;
  std::unique_ptr<FileUnits> files_;
};

// The shown texts of whole lines as redirected output holds them after a run:
// each line ended by carriage return and line feed.
inline std::string ShownLines(std::initializer_list<std::string_view> lines) {
  std::string shown;
  for (std::string_view line : lines) {
    shown.append(line);
    shown.append("\r\n");
  }
  return shown;
}

}  // namespace tarvelonix::testing
