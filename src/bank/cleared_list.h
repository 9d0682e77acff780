// LEDGER.cleared: the entries of a ledger that a bank's statement has
// cleared, kept by tarvelonix-reconcile --record, one line an entry for a
// person to read:
//
//   # tarvelonix-reconcile --record: the entries of H.LED a statement cleared
//   # reconciled from 12/29/24
//   01/03/25  D101          45.10  cleared 01/06/25
//
// the entry's date, code and amount as the ledger shows them, and the date
// the bank gave the row that cleared it. Entries dated before the "reconciled
// from" date were never reconciled, and are left out of every reconcile as
// they were left out of the first.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "bank/bank_statement.h"
#include "bank/statement_match.h"
#include "companion/companion_front.h"
#include "ledger/entry_table.h"
#include "system/side_file.h"
#include "system/system_calls.h"
#include "text/amount_text.h"

namespace tarvelonix {

inline constexpr std::string_view ClearedSuffix = ".cleared";
// Lines of cleared entries a list may hold: twice the entries of a ledger.
inline constexpr std::int32_t MaxClearedLines = 2 * MaxLedgerLines;

struct ClearedLine {
  std::int32_t line = 0;  // in the file, from 1
  EntryDate date;
  TransactionCode code;
  AmountText amount;
  EntryDate clearedOn;
  std::int32_t clearedDay = 0;  // clearedOn as a DayNumber
  std::int32_t entry = 0;       // the ledger's entry it names, 0 for none
};

class ClearedList {
 public:
  // Takes the file's text, or answers why it is no list: "LINE: reason".
  Checked<> Parse(std::string_view text);
  // Finds the entry each line names (date, code and amount as the ledger
  // shows them, each entry named once at the most, in the ledger's order).
  void FindEntries(const EntryTable& entries);

  std::int32_t LineCount() const { return count_; }
  const ClearedLine& Line(std::int32_t i) const { return lines_[static_cast<std::size_t>(i)]; }
  // The line that names entry k, or 0.
  std::int32_t LineOfEntry(std::int32_t k) const {
    return lineOfEntry_[static_cast<std::size_t>(k)];
  }
  // The day the reconciling began (DayNumber); entries before it never count.
  std::optional<std::int32_t> FromDay() const { return fromDay_; }
  // The last day a row cleared an entry on (DayNumber), when any did.
  std::optional<std::int32_t> LastClearedDay() const { return lastClearedDay_; }

  // The text of the list with `fromDay` (when it had none and there is one:
  // a statement without rows has no first day) and one line more
  // for each entry k with clearedOn[k] set, in the ledger's order.
  std::string Compose(std::string_view ledgerName, const EntryTable& entries,
                      const std::array<const EntryDate*, MaxLedgerLines + 1>& clearedOn,
                      std::optional<std::int32_t> fromDay) const;

 private:
  std::array<ClearedLine, MaxClearedLines> lines_{};
  std::int32_t count_ = 0;
  std::optional<std::int32_t> fromDay_;
  std::optional<std::int32_t> lastClearedDay_;
  std::array<std::int32_t, MaxLedgerLines + 1> lineOfEntry_{};
  // Each entry's amount as the ledger shows it, set by FindEntries.
  std::array<AmountText, MaxLedgerLines + 1> amounts_{};
  // The entries by a hash of their date, code and amount texts, in the
  // ledger's order among equal texts (open addressing, 0 an empty slot).
  static constexpr std::size_t HashSlots = 1024;
  std::array<std::int32_t, HashSlots> byKey_{};
};

// Sets `scope` for the rows of `statement` that may repeat an entry the list
// holds: those `rowTakesPart` lets in up to the allowed days past the last
// day anything cleared on (a download that repeats the last days of the one
// before, a payment shown as pending and booked a day or two later). In it
// the entries the list names, each looked for on the day the bank booked it
// then (a deposit may be booked days after its ledger date), and the entries
// `competing` names on their own dates, so that the nearest date decides: a
// new payment of the same amount a day after one that cleared is the new
// one's entry, when the ledger has it. The caller pairs them with
// StatementMatcher and keeps the pairs of the list's entries. False when no
// row is in those days or the list holds nothing to pair.
bool ClearedScope(const ClearedList& list, const EntryTable& entries,
                  const BankStatement& statement,
                  const std::array<bool, MaxBankRows + 1>& rowTakesPart,
                  const std::array<bool, MaxLedgerLines + 1>& competing, std::int32_t days,
                  MatchScope& scope);

// The list at `clearedPath` read into `text` and `list`, its entries found:
// `cleared` is the list, or none when there is no file. A list that cannot be
// read is told as "PROGRAM: PATH: cannot read: reason", one that is no list as
// "PATH:LINE: reason"; both CompanionRefused.
int ReadClearedList(const CompanionProgram& program, const SystemCalls& calls,
                    const std::string& clearedPath, const EntryTable& entries, SideFileText& text,
                    ClearedList& list, const ClearedList*& cleared, std::ostream& err);

// An entry's line of the list.
std::string ClearedLineText(const EntryDate& date, const TransactionCode& code,
                            const AmountText& amount, const EntryDate& clearedOn);

}  // namespace tarvelonix
