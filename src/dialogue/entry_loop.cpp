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

// The answers of the plain dialogue: read as typed, and a date or an amount
// checked and asked again by its check. A replay's AnswerScript takes the same
// calls; the loop is made for each, so the plain one costs what it always did.
struct TypedAnswers {
  Console& console;
  template <std::size_t N>
  void Read(TextField<N>& field) {
    console.ReadTextField(field);
  }
  void CheckCode(const TransactionCode&) const {}
  void TakeDate(InputField& answer, EntryDate& date) { ReadEntryDate(console, answer, date); }
  Amount TakeAmount(InputField& answer) { return CheckAmountEntry(console, answer); }
};

template <typename Answers>
void AskTransactionCode(Console& console, TransactionCode& code, Answers& answers) {
  console.WriteBlankLines(2);
  console.WriteIndentedLine({"Enter transaction code."});
  answers.Read(code);
  answers.CheckCode(code);
}

// A typed amount, taken by the answers' own rule.
template <typename Answers>
Amount ReadAmount(InputField& input, Answers& answers) {
  answers.Read(input);
  return answers.TakeAmount(input);
}

template <typename Answers>
EntryLoopResult TakeEntries(Console& console, Ledger& ledger, LedgerRoad road, Answers& answers) {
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
    answers.Read(input);

    if (SameText(input.View().substr(0, words.writeTestLength), "WRITE")) {
      entries.nextEntry = k;
      return EntryLoopResult::WriteLedger;
    }
    if (SameText(input.View().substr(0, words.endTestLength), "END")) {
      entries.nextEntry = k;
      return EntryLoopResult::EndRun;
    }

    EntryDate date;
    answers.TakeDate(input, date);
    entries.date[at] = date;

    AskTransactionCode(console, entries.code[at], answers);
    // D is tested before C, capitals only.
    for (;;) {
      if (IsDebitCode(entries.code[at])) {
        console.WriteBlankLines(2);
        console.WriteIndentedLine({"Enter debt to account."});
        MakeDebit(ledger, k, ReadAmount(input, answers));
        break;
      }
      if (IsCreditCode(entries.code[at])) {
        console.WriteBlankLines(2);
        if (continued) {
          console.WriteDeeplyIndentedLine("**** Enter credit to account ****.");
        } else {
          console.WriteIndentedLine({"Enter credit to account."});
        }
        MakeCredit(ledger, k, ReadAmount(input, answers));
        break;
      }
      console.WriteBlankLines(2);
      console.WriteIndentedLine({"Re-enter trans.code."});
      console.WriteBlankLines(1);
      console.WriteIndentedLine({"Begin it with a C or D."});
      if (words.askCodeAgainAfterRefusal) {
        AskTransactionCode(console, entries.code[at], answers);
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

}  // namespace

EntryLoopResult RunEntryLoop(Console& console, Ledger& ledger, LedgerRoad road,
                             AnswerScript* script) {
  if (script != nullptr) return TakeEntries(console, ledger, road, *script);
  TypedAnswers typed{console};
  return TakeEntries(console, ledger, road, typed);
}

}  // namespace tarvelonix
