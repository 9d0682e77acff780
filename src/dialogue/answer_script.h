// The answers of a replay (tarvelonix --replay): a script, read line by line,
// where the first answer the dialogue would refuse or ask again ends the run
// at once instead of shifting every later answer onto the wrong question.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <iosfwd>
#include <string_view>

#include "checks/amount_entry.h"
#include "checks/entry_date.h"
#include "system/console.h"
#include "text/amount_text.h"
#include "text/answer_fields.h"
#include "text/ledger_format.h"
#include "text/text_field.h"

namespace tarvelonix {

// The end of a replay: an answer refused, the answers ended too soon, or
// answers left over. Thrown where it is found, told once where the run ends,
// as "tarvelonix: answers line N: WHY; nothing was written".
class ReplayStop : public std::exception {
 public:
  ReplayStop(std::int32_t line, std::initializer_list<std::string_view> why);

  std::int32_t Line() const { return line_; }
  std::string_view Why() const { return {why_.data(), whyLength_}; }
  const char* what() const noexcept override { return "replay stopped"; }

 private:
  std::int32_t line_;
  std::array<char, 320> why_{};
  std::size_t whyLength_ = 0;
};

// The one line of a replay stop on the error output.
void TellReplayStop(std::ostream& errorOutput, const ReplayStop& stop);

// An answer as a message quotes it: its trailing blanks left out, a control
// character shown as "?".
struct QuotedAnswer {
  std::array<char, 96> text{};
  std::size_t length = 0;
  std::string_view View() const { return {text.data(), length}; }
};
QuotedAnswer Quote(std::string_view answer);

class AnswerScript {
 public:
  explicit AnswerScript(Console& console) : console_(console) { answer_.fill(' '); }
  AnswerScript(const AnswerScript&) = delete;
  AnswerScript& operator=(const AnswerScript&) = delete;

  // The next answer into the field, as the console fills it, its line
  // counted and kept whole for a message. Where the answers end, the replay
  // stops: a script that ends before WRITE or END wrote nothing.
  template <std::size_t N>
  void Read(TextField<N>& field) {
    // The bytes after the field tell whether the cut splits a character.
    static_assert(N + MaxContinuationBytes <= AnswerCapacity);
    // Only the characters the field is cut from need blanks after the line,
    // and at a size known when built they are a few stores; a message quotes
    // the answer by its length, never what lies past it.
    std::memset(answer_.data(), ' ', N + MaxContinuationBytes);
    TakeLine();
    // Taken through a copy of our own, which cannot overlap the field, so the
    // cut into the field is a few moves rather than a call.
    char typed[N + MaxContinuationBytes];
    std::memcpy(typed, answer_.data(), sizeof typed);
    field.AssignTyped(std::string_view(typed, sizeof typed));
  }

  // The answer read last, as typed (its first AnswerCapacity characters).
  std::string_view LastAnswer() const { return {answer_.data(), answerLength_}; }

  // The line of the answer read last, counted from 1.
  std::int32_t Line() const { return line_; }

  // Stops the replay at the answer read last.
  [[noreturn]] void Refuse(std::initializer_list<std::string_view> why) const;

  // The tests the dialogue makes of an answer, each the dialogue's own: an
  // answer it would refuse or ask again stops the replay, quoting it as typed.
  void CheckStatus(const StatusAnswer& answer) const;
  void CheckCode(const TransactionCode& answer) const {
    if (!IsEntryCode(answer)) RefuseCode();
    CheckKeptWhole(EntryCodeWidth, "a transaction code");
  }
  // A text the field cuts. Typed by hand the cut is the question's own way;
  // in answers it is most often a slipped line or two answers swapped, and
  // the ledger would keep a text nobody wrote. `what` names the field, as "an
  // opening date".
  void CheckKeptWhole(std::size_t width, std::string_view what) const {
    if (answerLength_ > width) RefuseIfCut(width, what);
  }
  // A date or an amount is converted once, here, in place of the check that
  // would ask again: the value, and the answer's field set to blanks, as
  // ReadEntryDate and CheckAmountEntry leave it.
  void TakeDate(InputField& answer, EntryDate& date) const {
    const DateShape shape = ShapeEntryDate(answer);
    if (!shape.wellFormed) RefuseDate(answer, shape);
    if (!AsEntryDateWritten(shape.date)) CheckDateAsWritten(shape.date);
    date = shape.date;
    answer.SetBlank();
  }
  Amount TakeAmount(InputField& answer) const {
    // The answers' writers give digits and one point: such an answer is read
    // as written by definition, and converted in one short pass over it.
    Amount value = 0;
    if (!ConvertPlainAmount(answer_.data(), answerLength_, value)) {
      const ConvertedAnswer typed = ConvertTypedAmount(answer);
      if (typed.refusal != AmountRefusal::None) RefuseAmount(answer, typed.refusal);
      CheckAmountAsWritten(typed.value);
      value = typed.value;
    }
    answer.SetBlank();
    return value;
  }

  // The dialogue has ended (`ended` says how, "WRITE on line 14"): an answer
  // after that stops the replay before anything is written.
  void ExpectNoMore(std::string_view ended);

 private:
  [[noreturn]] void RefuseCode() const;
  void RefuseIfCut(std::size_t width, std::string_view what) const;
  [[noreturn]] void RefuseDate(const InputField& answer, const DateShape& shape) const;
  [[noreturn]] void RefuseAmount(const InputField& answer, AmountRefusal refusal) const;
  // The questions pass over what they do not read without a word: a date
  // whose separator is a digit or whose year has four, an amount with a sign,
  // a blank inside or a character past the ninth. Typed by hand that is
  // seldom a slip; in answers it is most often two answers swapped (an amount
  // taken as a date), so a replay takes a date or an amount only where every
  // character of it is read as it stands.
  void CheckDateAsWritten(const EntryDate& date) const;
  void CheckAmountAsWritten(Amount value) const;
  // The forms the answers' writers give, told here from what the conversion
  // has already seen: every entry's date and amount comes this way, and a
  // second pass over its characters would cost each of them.
  bool AsEntryDateWritten(const EntryDate& date) const {
    // MM/DD/YY as it stands: the date made of it is the very text typed,
    // digits where the date has them and its two "/" (a date made of a
    // shorter field or another separator is told the long way).
    return answerLength_ == EntryDateWidth &&
           std::memcmp(answer_.data(), date.chars.data(), EntryDateWidth) == 0;
  }
  // One answer line counted and kept over the start of the room, or the end
  // of the answers.
  void TakeLine();

  static constexpr std::size_t AnswerCapacity = 96;

  Console& console_;
  std::int32_t line_ = 0;
  std::array<char, AnswerCapacity> answer_;
  std::size_t answerLength_ = 0;
};

// Reads the next answer: counted and tested through the script of a replay,
// else straight from the console as typed.
template <std::size_t N>
void ReadAnswer(Console& console, AnswerScript* script, TextField<N>& field) {
  if (script != nullptr) {
    script->Read(field);
  } else {
    console.ReadTextField(field);
  }
}

}  // namespace tarvelonix
