// The ledger as the answers that type it again through the dialogue's new road.
#pragma once

#include <string>

#include "export/exported_ledger.h"

namespace tarvelonix {

// The answers, one a line, each ended by LF: NEW, a blank file name (the
// command line then names the ledger), the account name, I.D., opening date
// and beginning balance, then each entry's date, code and amount as the
// ledger shows them, then WRITE (none after the 487th entry, where the
// dialogue writes at once). Every answer is read back as the dialogue reads
// it before the text is given: a ledger that holds what no typed answer gives
// back (a header line of another shape, a date the date rules would change,
// an amount typing cannot give, more entries than the dialogue takes) gets no
// answers but the refusal "Line N: ...".
struct AnswersResult {
  std::string text;
  std::string refusal;  // one line without its end; empty when the text is whole
};

AnswersResult FormatAnswers(const ExportedLedger& ledger);

}  // namespace tarvelonix
