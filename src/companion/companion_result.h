// The companions' result: the file layer's Result, whose failure is what the
// user is told. What a person typed or a file they named gets wrong is no
// failure of the system: its reason is a line of text, made where the fault is
// seen and told as it stands after the program's name ("PROGRAM: REASON").
#pragma once

#include <string>

#include "system/result.h"

namespace tarvelonix {

// Why a value the user gave is wrong, in one line without its end.
struct Wrong {
  std::string reason;
};

template <typename T = Done>
using Checked = Result<T, Wrong>;

// For a taker of ReadCommandLine, which answers the reason or an empty text.
inline std::string ReasonOf(const Checked<>& checked) {
  return checked ? std::string() : checked.Fail().reason;
}

}  // namespace tarvelonix
