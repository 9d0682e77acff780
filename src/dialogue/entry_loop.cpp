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

void AskTransactionCode(Console& console, TransactionCode& code) {
  console.WriteLines(CodePrompt);
  console.ReadTextField(code);
}

}  // namespace

EntryLoopResult RunEntryLoop(Console& console, Ledger& ledger, LedgerRoad road) {
  const bool continued = road == LedgerRoad::ContinuedLedger;
  const Wording& words = continued ? ContinuedLedgerWording : NewLedgerWording;
  EntryTable& entries = ledger.entries;
  InputField& input = ledger.inputField;

  for (std::int32_t k = entries.nextEntry; k <= LastEntryIndex; ++k) {
    const auto at = static_cast<std::size_t>(k);
    console.WriteLines(words.datePrompt);
    console.ReadTextField(input);

    if (SameText(input.View().substr(0, words.writeTestLength), "WRITE")) {
      entries.nextEntry = k;
      return EntryLoopResult::WriteLedger;
    }
    if (SameText(input.View().substr(0, words.endTestLength), "END")) {
      entries.nextEntry = k;
      return EntryLoopResult::EndRun;
    }

    EntryDate date;
    ReadEntryDate(console, input, date);
    entries.date[at] = date;

    AskTransactionCode(console, entries.code[at]);
    // D is tested before C, capitals only.
    for (;;) {
      if (IsDebitCode(entries.code[at])) {
        console.WriteLines(DebitPrompt);
        console.ReadTextField(input);
        MakeDebit(ledger, k, CheckAmountEntry(console, input));
        break;
      }
      if (IsCreditCode(entries.code[at])) {
        console.WriteLines(words.creditPrompt);
        console.ReadTextField(input);
        MakeCredit(ledger, k, CheckAmountEntry(console, input));
        break;
      }
      console.WriteLines(CodeRefused);
      if (words.askCodeAgainAfterRefusal) {
        AskTransactionCode(console, entries.code[at]);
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
