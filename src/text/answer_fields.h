// The fields the typed answers of the dialogue fill, their sizes named once: a
// longer answer is cut to its field, a shorter one filled with blanks.
#pragma once

#include <cstddef>

#include "text/text_field.h"

namespace tarvelonix {

// Every typed date, WRITE or END, and every typed amount.
inline constexpr std::size_t InputFieldWidth = 10;
using InputField = TextField<InputFieldWidth>;

// The answer to "Is output file old or new? ": only its first three characters count.
inline constexpr std::size_t StatusAnswerWidth = 3;
using StatusAnswer = TextField<StatusAnswerWidth>;

// The answer to "Enter file name.".
inline constexpr std::size_t LedgerFileNameWidth = 14;
using LedgerFileName = TextField<LedgerFileNameWidth>;

}  // namespace tarvelonix
