// RunEntryLoop: date (or WRITE or END), transaction code, amount, once per entry.
#include "dialogue/entry_loop.h"

#include "checks/amount_entry.h"
#include "checks/entry_date.h"

namespace tarvelonix {

namespace {

struct Wording {
  // The date's question with the two hints below it.
  ConsoleLines datePrompt;
  // How much of the typed field a command word must fill: a new ledger looks
  // at the word's own letters only, a continued one at the whole field.
  std::size_t writeTestLength;
  std::size_t endTestLength;
  bool askCodeAgainAfterRefusal;
  ConsoleLines creditPrompt;
};

// Every question an entry asks is shown as one piece: a ledger of hundreds of
// entries shows thousands of them.
constexpr ConsoleLines DatePromptWith(std::string_view writeHint, std::string_view endHint) {
  return ConsoleLines()
      .Blank(2)
      .Indented("Enter date of transaction.")
      .Blank(1)
      .Indented(writeHint)
      .Indented(endHint);
}

constexpr Wording NewLedgerWording{DatePromptWith("If finished with input,enter the word WRITE.",
                                                  "If you wish to quit,enter the word END."),
                                   5, 3, false,
                                   ConsoleLines().Blank(2).Indented("Enter credit to account.")};
constexpr Wording ContinuedLedgerWording{
    DatePromptWith("If finished with input,enter WRITE.", "If you wish to quit enter END."),
    InputField::Length, InputField::Length, true,
    ConsoleLines().Blank(2).DeeplyIndented("**** Enter credit to account ****.")};

constexpr ConsoleLines CodePrompt = ConsoleLines().Blank(2).Indented("Enter transaction code.");
constexpr ConsoleLines DebitPrompt = ConsoleLines().Blank(2).Indented("Enter debt to account.");
constexpr ConsoleLines CodeRefused = ConsoleLines()
                                         .Blank(2)
                                         .Indented("Re-enter trans.code.")
                                         .Blank(1)
                                         .Indented("Begin it with a C or D.");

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
  console.WriteLines(CodePrompt);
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
    console.WriteLines(words.datePrompt);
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
        console.WriteLines(DebitPrompt);
        MakeDebit(ledger, k, ReadAmount(input, answers));
        break;
      }
      if (IsCreditCode(entries.code[at])) {
        console.WriteLines(words.creditPrompt);
        MakeCredit(ledger, k, ReadAmount(input, answers));
        break;
      }
      console.WriteLines(CodeRefused);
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
