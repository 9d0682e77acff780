// EnterAccountHeader: four questions, each after two blank lines.
#include "dialogue/account_header.h"

#include "checks/amount_entry.h"

namespace tarvelonix {

namespace {

// One question of the header: two blank lines, the question, the typed answer.
template <std::size_t N>
void Ask(Console& console, AnswerScript* script, std::string_view question, TextField<N>& answer) {
  console.WriteBlankLines(2);
  console.WriteIndentedLine({question});
  ReadAnswer(console, script, answer);
}

// A text of the header, which a replay takes only whole; `what` names it.
template <std::size_t N>
void AskText(Console& console, AnswerScript* script, std::string_view question,
             TextField<N>& answer, std::string_view what) {
  Ask(console, script, question, answer);
  if (script != nullptr) script->CheckKeptWhole(N, what);
}

}  // namespace

void EnterAccountHeader(Console& console, Ledger& ledger, AnswerScript* script) {
  AccountHeader& header = ledger.header;
  AskText(console, script, "Enter account name.", header.accountName, "an account name");
  AskText(console, script, "Enter account I.D.", header.accountId, "an account I.D.");
  // The opening date is kept exactly as typed; no date rule applies to it.
  AskText(console, script, "Enter opening date.", header.openingDate, "an opening date");
  Ask(console, script, "Enter beginning balance.", ledger.inputField);
  header.beginningBalance = script != nullptr ? script->TakeAmount(ledger.inputField)
                                              : CheckAmountEntry(console, ledger.inputField);
  ledger.entries.balance[0] = header.beginningBalance;

  ledger.totals.totalDebits = 0;
  ledger.totals.totalCredits = 0;
  ledger.entries.nextEntry = 1;
}

}  // namespace tarvelonix
