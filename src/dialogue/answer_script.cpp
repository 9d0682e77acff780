// AnswerScript: the answers of a replay counted line by line, and each one the
// dialogue would refuse or ask again told in the user's words.
#include "dialogue/answer_script.h"

#include <algorithm>
#include <charconv>
#include <ostream>
#include <system_error>

#include "checks/amount_entry.h"
#include "checks/entry_date.h"
#include "system/files.h"

namespace tarvelonix {

namespace {

// The longest answer a leftover line is quoted with.
constexpr std::size_t LeftOverQuoted = 80;

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// True when the answer is the word in any letter case, blanks after it aside.
bool WordInAnyCase(std::string_view answer, std::string_view word) {
  const std::string_view typed = answer.substr(0, answer.find_last_not_of(' ') + 1);
  return typed.size() == word.size() && std::equal(typed.begin(), typed.end(), word.begin(),
                                                   [](char a, char b) { return Upper(a) == b; });
}

// The answer without the blanks after it.
std::string_view Typed(std::string_view answer) {
  const std::size_t end = answer.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : answer.substr(0, end + 1);
}

// The digits of one date field, one or two, from `at`; false where there are
// none or more.
bool DateField(std::string_view typed, std::size_t& at) {
  std::size_t digits = 0;
  while (at < typed.size() && IsDigit(typed[at])) {
    ++at;
    ++digits;
  }
  return digits == 1 || digits == 2;
}

// Month, day and year of one or two digits each, one character not a digit
// between them, nothing after: the date question reads every character of it.
bool DateReadAsWritten(std::string_view typed) {
  std::size_t at = 0;
  for (int field = 0; field < 3; ++field) {
    if (field > 0) {
      if (at >= typed.size()) return false;
      ++at;  // the separator: DateField has stopped at a character not a digit
    }
    if (!DateField(typed, at)) return false;
  }
  return at == typed.size();
}

// Digits and at most one point; the amount question reads the first
// ConvertedAmountWidth characters, so a longer text is read as written only
// where its whole value is the very one read. Nine digits without a point
// are read with their last two as the cents: the form the import gives an
// amount of a million or more, whose point would not fit; beginning with a
// zero they are padded whole units, which the question reads as a hundredth
// of themselves ("000000500" is 5.00).
bool AmountReadAsWritten(std::string_view typed, Amount value) {
  if (typed.empty()) return false;
  for (const char c : typed) {
    if (!IsDigit(c) && c != '.') return false;
  }
  const bool point = typed.find('.') != std::string_view::npos;
  if (!point && typed.size() == ConvertedAmountWidth && typed[0] == '0') return false;
  if (typed.size() <= ConvertedAmountWidth) return true;
  Amount whole = 0;
  const auto read =
      std::from_chars(typed.data(), typed.data() + typed.size(), whole, std::chars_format::fixed);
  return read.ec == std::errc() && read.ptr == typed.data() + typed.size() && whole == value;
}

// Why the answers end at a line ending in Ctrl-Z, after the quoted answer.
constexpr std::string_view EndsWithCtrlZ =
    " ends in the code-26 character (Ctrl-Z), which ends the answers there";

// Whether a line the console gave up on held an answer before the Ctrl-Z that
// ended it: at the end of the file nothing was read, and a Ctrl-Z alone is a
// file's end mark.
bool EndsAnswersWithText(std::size_t length) { return length > 1; }

// A column's figure without the blanks ahead of it.
std::string_view Unpadded(const AmountText& text) {
  const std::string_view view = text.View();
  return view.substr(std::min(view.find_first_not_of(' '), view.size()));
}

}  // namespace

ReplayStop::ReplayStop(std::int32_t line, std::initializer_list<std::string_view> why)
    : line_(line) {
  for (const std::string_view part : why) {
    const std::size_t room = why_.size() - whyLength_;
    const std::size_t taken = std::min(part.size(), room);
    std::copy_n(part.begin(), taken, why_.begin() + static_cast<std::ptrdiff_t>(whyLength_));
    whyLength_ += taken;
  }
}

void TellReplayStop(std::ostream& errorOutput, const ReplayStop& stop) {
  errorOutput << "tarvelonix: answers line " << stop.Line() << ": " << stop.Why()
              << "; nothing was written\r\n";
  errorOutput.flush();
}

QuotedAnswer Quote(std::string_view answer) {
  QuotedAnswer quoted;
  const std::size_t end = answer.find_last_not_of(' ');
  answer = end == std::string_view::npos ? std::string_view() : answer.substr(0, end + 1);
  quoted.text[quoted.length++] = '"';
  for (const char c : answer.substr(0, quoted.text.size() - 2)) {
    quoted.text[quoted.length++] = static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
  }
  quoted.text[quoted.length++] = '"';
  return quoted;
}

void AnswerScript::Refuse(std::initializer_list<std::string_view> why) const {
  throw ReplayStop(line_, why);
}

void AnswerScript::TakeLine() {
  using AnswerLine = Console::AnswerLine;
  const AnswerLine read = console_.ReadWatchedLine(answer_.data(), answer_.size(), answerLength_);
  if (read == AnswerLine::Whole) [[likely]] {
    ++line_;
    return;
  }
  if (read == AnswerLine::End) {
    // A line that ends in Ctrl-Z ends the answers as the end of the file
    // does, whatever follows it; the answers may seem to go on, so the line
    // says why they end (at the end of the file nothing was read).
    if (answerLength_ > 0) {
      ++line_;
      Refuse({Quote(LastAnswer()).View(), EndsWithCtrlZ, ", before WRITE or END"});
    }
    answerLength_ = 0;
    throw ReplayStop(line_ + 1, {"the answers end here, before WRITE or END"});
  }
  ++line_;
  // Typed, a carriage return ends the line; in answers, text after one is
  // most often lines joined by another system's line end, and would be lost.
  if (read == AnswerLine::TextAfterReturn) {
    Refuse({Quote(LastAnswer()).View(),
            " is followed on its line by a carriage return and more text, which the question "
            "passes over (one answer a line, each ended by LF or CR LF)"});
  }
  // Text past what an answer is read by, as answers joined on one line with
  // blanks between them, is never read.
  char digits[8];
  const auto written = std::to_chars(digits, digits + sizeof digits, AnswerCapacity);
  Refuse({"the line runs on past the ",
          std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)),
          " characters an answer is read by, with more text there, which the question passes "
          "over (one answer a line)"});
}

void AnswerScript::CheckStatus(const StatusAnswer& answer) const {
  if (IsOldStatusWord(answer) || IsNewStatusWord(answer)) return;
  // An editor's byte-order mark is invisible in the quoted answer, which would
  // then read "NEW" is neither OLD nor NEW.
  constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
  if (LastAnswer().substr(0, ByteOrderMark.size()) == ByteOrderMark) {
    Refuse(
        {"the answers begin with a byte-order mark (the bytes EF BB BF), which the status "
         "question reads as part of the answer; save them without it"});
  }
  Refuse({Quote(LastAnswer()).View(), " is neither OLD nor NEW"});
}

void AnswerScript::RefuseIfCut(std::size_t width, std::string_view what) const {
  const std::string_view typed = Typed(LastAnswer());
  if (typed.size() <= width) return;
  char digits[8];
  const auto written = std::to_chars(digits, digits + sizeof digits, width);
  // A field keeps bytes: a text of as many letters can still be too long.
  const bool beyondAscii = std::any_of(
      typed.begin(), typed.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  Refuse({Quote(LastAnswer()).View(), " is longer than the ",
          std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)), " characters ",
          what, " keeps",
          beyondAscii ? " (counted in bytes: a letter outside ASCII takes two or more)" : ""});
}

void AnswerScript::RefuseDate(const InputField& answer, const DateShape& shape) const {
  const QuotedAnswer quoted = Quote(LastAnswer());
  if (WordInAnyCase(answer, "WRITE") || WordInAnyCase(answer, "END")) {
    Refuse({quoted.View(), " is no date (WRITE and END are written in capitals)"});
  }
  if (shape.errorCode.empty()) {
    Refuse({quoted.View(), " is no date (it must begin with the month in digits, as 01/05/89)"});
  }
  const bool dayMissing = shape.errorCode == "10" || shape.errorCode == "20";
  Refuse({quoted.View(), dayMissing ? " is no date (the day is missing: month, day and year, as "
                                      "01/05/89)"
                                    : " is no date (the year is missing: month, day and year, as "
                                      "01/05/89)"});
}

void AnswerScript::RefuseCode() const {
  Refuse({Quote(LastAnswer()).View(), " is no transaction code (it must begin with C or D)"});
}

void AnswerScript::RefuseAmount(const InputField& answer, AmountRefusal refusal) const {
  const QuotedAnswer quoted = Quote(LastAnswer());
  switch (refusal) {
    case AmountRefusal::BeginsWithBlank:
      Refuse({quoted.View(), answer.IsBlank() ? " is no amount (the answer is blank)"
                                              : " is no amount (it begins with a blank)"});
    case AmountRefusal::NoSingleNumber:
      Refuse({quoted.View(), " is no amount (its digits and points make no single number)"});
    default:
      Refuse({quoted.View(), " is more than the ledger's amount column can show"});
  }
}

void AnswerScript::CheckDateAsWritten(const EntryDate& date) const {
  if (DateReadAsWritten(Typed(LastAnswer()))) return;
  Refuse({Quote(LastAnswer()).View(),
          " is no date as written (month, day and year of one or two digits each, as "
          "01/05/89; the date question would read ",
          date.View(), " of it)"});
}

void AnswerScript::CheckAmountAsWritten(Amount value) const {
  if (AmountReadAsWritten(Typed(LastAnswer()), value)) return;
  const AmountText read = FormatAmount(value);
  Refuse({Quote(LastAnswer()).View(),
          " is no amount as written (the amount question takes digits and one point, and would "
          "read ",
          Unpadded(read), " of it)"});
}

void AnswerScript::ExpectNoMore(std::string_view ended) {
  char line[LeftOverQuoted];
  std::size_t length = 0;
  if (!console_.ReadAnswerLine(line, sizeof line, length)) {
    // A Ctrl-Z alone is a file's end mark; an answer before it is left over.
    if (!EndsAnswersWithText(length)) return;
    ++line_;
    Refuse({Quote(std::string_view(line, length)).View(), " is left over after ", ended,
            " (its line ends in Ctrl-Z)"});
  }
  ++line_;
  Refuse({Quote(std::string_view(line, length)).View(), " is left over after ", ended});
}

}  // namespace tarvelonix
