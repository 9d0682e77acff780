// A console in redirected mode over string streams, for the checks' tests.
#pragma once

#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>

#include "system/console.h"

namespace tarvelonix {

// The typed lines go in as one text; what the run showed comes out byte for byte.
struct RedirectedConsole {
  explicit RedirectedConsole(std::string typed) : input(std::move(typed)) {}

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

  std::istringstream input;
  std::ostringstream output;
  Console console{input, output, false};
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

}  // namespace tarvelonix
