// RunEntryLoop: date (or WRITE or END), transaction code, amount, once per entry.
#include "dialogue/entry_loop.h"

#include "checks/amount_entry.h"
#include "checks/entry_date.h"

namespace tarvelonix {

namespace {

struct Wording {
  std::string_view writeHint;
  std::string_view endHint;
  // How much of the typed field a command word must fill: a new ledger looks
  // at the word's own letters only, a continued one at the whole field.
  std::size_t writeTestLength;
  std::size_t endTestLength;
  bool askCodeAgainAfterRefusal;
};

constexpr Wording NewLedgerWording{"If finished with input,enter the word WRITE.",
                                   "If you wish to quit,enter the word END.", 5, 3, false};
constexpr Wording ContinuedLedgerWording{"If finished with input,enter WRITE.",
                                         "If you wish to quit enter END.", InputField::Length,
                                         InputField::Length, true};

void AskTransactionCode(Console& console, TransactionCode& code, AnswerScript* script) {
  console.WriteBlankLines(2);
  console.WriteIndentedLine({"Enter transaction code."});
  ReadAnswer(console, script, code);
  if (script != nullptr) script->CheckCode(code);
}

// A typed amount; a replay's is taken by its script, which never asks again.
Amount ReadAmount(Console& console, InputField& input, AnswerScript* script) {
  ReadAnswer(console, script, input);
  return script != nullptr ? script->TakeAmount(input) : CheckAmountEntry(console, input);
}

}  // namespace

EntryLoopResult RunEntryLoop(Console& console, Ledger& ledger, LedgerRoad road,
                             AnswerScript* script) {
  const bool continued = road == LedgerRoad::ContinuedLedger;
  const Wording& words = continued ? ContinuedLedgerWording : NewLedgerWording;
  EntryTable& entries = ledger.entries;
  InputField& input = ledger.inputField;

  for (std::int32_t k = entries.nextEntry; k <= LastEntryIndex; ++k) {
    const auto at = static_cast<std::size_t>(k);
    console.WriteBlankLines(2);
    console.WriteIndentedLine({"Enter date of transaction."});
    console.WriteBlankLines(1);
    console.WriteIndentedLine({words.writeHint});
    console.WriteIndentedLine({words.endHint});
    ReadAnswer(console, script, input);

    if (SameText(input.View().substr(0, words.writeTestLength), "WRITE")) {
      entries.nextEntry = k;
      return EntryLoopResult::WriteLedger;
    }
    if (SameText(input.View().substr(0, words.endTestLength), "END")) {
      entries.nextEntry = k;
      return EntryLoopResult::EndRun;
    }

    EntryDate date;
    if (script != nullptr) {
      script->TakeDate(input, date);
    } else {
      ReadEntryDate(console, input, date);
    }
    entries.date[at] = date;

    AskTransactionCode(console, entries.code[at], script);
    // D is tested before C, capitals only.
    for (;;) {
      if (IsDebitCode(entries.code[at])) {
        console.WriteBlankLines(2);
        console.WriteIndentedLine({"Enter debt to account."});
        MakeDebit(ledger, k, ReadAmount(console, input, script));
        break;
      }
      if (IsCreditCode(entries.code[at])) {
        console.WriteBlankLines(2);
        if (continued) {
          console.WriteDeeplyIndentedLine("**** Enter credit to account ****.");
        } else {
          console.WriteIndentedLine({"Enter credit to account."});
        }
        MakeCredit(ledger, k, ReadAmount(console, input, script));
        break;
      }
      console.WriteBlankLines(2);
      console.WriteIndentedLine({"Re-enter trans.code."});
      console.WriteBlankLines(1);
      console.WriteIndentedLine({"Begin it with a C or D."});
      if (words.askCodeAgainAfterRefusal) {
        AskTransactionCode(console, entries.code[at], script);
      } else {
        console.ReadTextField(entries.code[at]);
      }
    }
    entries.nextEntry = k + 1;
  }
  // Past the last entry the console may take (at once for a reloaded ledger of
  // 487 or 488 entries), the ledger is written as if WRITE had been typed.
  return EntryLoopResult::WriteLedger;
}

}  // namespace tarvelonix
