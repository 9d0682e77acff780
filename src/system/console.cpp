// Console line output and input, including the width rule and the two modes.
#include "system/console.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <istream>
#include <ostream>

#include "system/fatal_stop.h"
#include "system/stop_signals.h"
#include "text/end_mark.h"

namespace tarvelonix {

namespace {

// The blanks of an indent, the deepest one included, as one block.
constexpr char IndentBlanks[] = "                        ";

}  // namespace

std::string_view LineStart(char carriageControl, bool lineOpen) {
  switch (carriageControl) {
    case '0':
      return lineOpen ? "\r\n\r\n" : "\r\n";
    case '1':
      return "\r\n\f\b \r";
    case '+':
      return "\r";
    default:
      return lineOpen ? "\r\n" : "";
  }
}

Console::Console(std::istream& input, std::ostream& output, bool terminal)
    : input_(input),
      output_(output),
      terminal_(terminal),
      standardInput_(dynamic_cast<StandardInputBuffer*>(input.rdbuf())),
      standardOutput_(dynamic_cast<StandardOutputBuffer*>(output.rdbuf())) {}

void Console::Put(std::string_view text) {
  if (outputFailed_ || text.empty()) return;
  if (output_.rdbuf()->sputn(text.data(), static_cast<std::streamsize>(text.size())) !=
      static_cast<std::streamsize>(text.size())) {
    OutputRefused();
  }
}

void Console::Flush() {
  if (outputFailed_) return;
  // A flush the error output made through its tie leaves its failure in the
  // stream's state only.
  if (output_.rdbuf()->pubsync() != 0 || output_.bad()) OutputRefused();
}

void Console::OutputRefused() {
  outputFailed_ = true;
  FatalIoStop(WriteRefused, IoStatement::Write, "CON");
}

void Console::WriteListLine(std::initializer_list<std::string_view> items) {
  WriteListLine(items.begin(), items.size());
}

void Console::WriteListLine(const std::string_view* items, std::size_t count) {
  WriteItems(0, items, count);
}

void Console::WriteItems(std::size_t indent, const std::string_view* items, std::size_t count) {
  // The owed line end and the shown characters (never more than
  // ConsoleLineWidth of them), assembled once where they are appended: a run
  // of a full ledger shows thousands of lines, and a stream call per item
  // costs more than the whole line.
  char* line = BeginPiece();
  std::size_t length = 0;
  if (lineOpen_) {  // LineStart(' ', lineOpen_), written in place
    line[length++] = '\r';
    line[length++] = '\n';
  }
  // Nearly every line is one item that fits: the indent and the item, no more.
  if (count == 1 && items[0].size() < ConsoleLineWidth - indent) {
    std::memcpy(line + length, IndentBlanks, IndentBlock);
    std::memcpy(line + length + indent, items[0].data(), items[0].size());
    EndPiece(length + indent + items[0].size());
    lineOpen_ = true;
    return;
  }
  // The indent's blanks (one-blank items, far from the end of the room): a
  // block of fixed size, the part past the indent overwritten by the items.
  static_assert(sizeof IndentBlanks - 1 == IndentBlock &&
                DeepConsoleIndent <= static_cast<int>(IndentBlock));
  std::copy_n(IndentBlanks, IndentBlock, line + length);
  length += indent;
  std::size_t used = indent;
  for (std::size_t i = 0; i < count; ++i) {
    std::string_view item = items[i];
    // An item that reaches the end of the room ends the line; what is left of it
    // begins the next line, on which the later items follow.
    while (item.size() >= ConsoleLineWidth - used) {
      const std::size_t room = ConsoleLineWidth - used;
      std::copy_n(item.begin(), room, line + length);
      EndPiece(length + room);
      lineOpen_ = true;
      line = BeginPiece();
      line[0] = '\r';
      line[1] = '\n';
      length = 2;
      used = 0;
      item.remove_prefix(room);
    }
    std::copy_n(item.begin(), item.size(), line + length);
    length += item.size();
    used += item.size();
  }
  EndPiece(length);
  lineOpen_ = true;
}

void Console::WriteBlankLines(int count) {
  // Blank lines, each after its line end, as one piece: the dialogue mostly
  // shows them in pairs.
  // A block of fixed size is copied and only its first `length` characters
  // kept, which costs less than a copy of the exact length.
  constexpr int Together = 8;
  constexpr std::size_t Block = 3 * Together;
  static constexpr char Lines[Block + 2] = "\r\n \r\n \r\n \r\n \r\n \r\n \r\n \r\n  ";
  static_assert(Block <= MaxPiece);
  while (count > 0) {
    const std::size_t now = static_cast<std::size_t>(std::min(count, Together));
    // The first line end only where a line is owed.
    const std::size_t from = lineOpen_ ? 0 : 2;
    const std::size_t length = 3 * now - from;
    std::memcpy(BeginPiece(), Lines + from, Block);
    EndPiece(length);
    lineOpen_ = true;
    count -= Together;
  }
}

void Console::WriteIndentedLine(std::initializer_list<std::string_view> items) {
  WriteItems(ConsoleIndent, items.begin(), items.size());
}

void Console::WriteDeeplyIndentedLine(std::string_view text) {
  WriteItems(DeepConsoleIndent, &text, 1);
}

void Console::WriteLines(const ConsoleLines& lines) {
  std::string_view text = lines.Owed();
  if (!lineOpen_) text.remove_prefix(2);
  lineOpen_ = true;
  if (standardOutput_ == nullptr || outputFailed_) {
    Put(text);
    return;
  }
  char* room = standardOutput_->Room(text.size());
  if (room == nullptr) OutputRefused();
  std::memcpy(room, text.data(), text.size());
  standardOutput_->Appended(text.size());
}

// The looks themselves, for the seldom line that has anything to look at.
bool Console::AnyOtherThan(const char* from, const char* to, char passed) {
  return std::find_if(from, to, [passed](char c) { return c != passed; }) != to;
}

template <bool Watched>
inline bool Console::TakeWaitingLine(char* line, std::size_t capacity, std::size_t& length,
                                     char& last, AnswerLine& passedOver) {
  const std::string_view waiting = standardInput_->Waiting();
  // The typed text ends at the first carriage return or line feed, found in
  // one pass; the line ends at the line feed, which a keyboard sends right
  // after the carriage return, and what lies between is passed over.
  const char* const begin = waiting.data();
  const char* const end = begin + waiting.size();
  const char* stop = begin;
  while (stop != end && *stop != '\n' && *stop != '\r') ++stop;
  if (stop == end) return false;
  const char* lineEnd = stop;
  if (*stop == '\r') {
    lineEnd = stop + 1 != end && stop[1] == '\n'
                  ? stop + 1
                  : static_cast<const char*>(
                        std::memchr(stop, '\n', static_cast<std::size_t>(end - stop)));
    if (lineEnd == nullptr) return false;
  }
  const auto typed = static_cast<std::size_t>(stop - begin);
  if constexpr (Watched) {
    // Most lines end at their LF or CR LF and fit: a comparison each.
    if (typed > capacity && AnyOtherThan(begin + capacity, stop, ' ')) {
      passedOver = AnswerLine::TextPastKept;
    }
    if (lineEnd - stop > 1 && AnyOtherThan(stop + 1, lineEnd, '\r')) {
      passedOver = AnswerLine::TextAfterReturn;
    }
  }
  length = std::min(typed, capacity);
  std::memcpy(line, begin, length);
  last = typed == 0 ? '\0' : stop[-1];
  standardInput_->Take(static_cast<std::size_t>(lineEnd - begin) + 1);
  return true;
}

bool Console::ReadTypedLine(char* line, std::size_t capacity, std::size_t& length) {
  // A whole line already read from the system needs no wait, so nothing is
  // handed on before it is taken.
  char waitingLast = '\0';
  AnswerLine passedOver = AnswerLine::Whole;
  if (!terminal_ && standardInput_ != nullptr &&
      TakeWaitingLine<false>(line, capacity, length, waitingLast, passedOver)) {
    return waitingLast != CtrlZ;
  }
  return ReadLineWaiting(line, capacity, length, passedOver);
}

Console::AnswerLine Console::ReadWatchedLine(char* line, std::size_t capacity,
                                             std::size_t& length) {
  AnswerLine passedOver = AnswerLine::Whole;
  if (terminal_) {
    if (lineOpen_) {
      Put("\r\n");
      lineOpen_ = false;
    }
  } else if (standardInput_ != nullptr) {
    char waitingLast = '\0';
    if (TakeWaitingLine<true>(line, capacity, length, waitingLast, passedOver)) {
      return waitingLast == CtrlZ ? AnswerLine::End : passedOver;
    }
  }
  return ReadLineWaiting(line, capacity, length, passedOver) ? passedOver : AnswerLine::End;
}

bool Console::ReadLineWaiting(char* line, std::size_t capacity, std::size_t& length,
                              AnswerLine& passedOver) {
  std::streambuf* source = input_.rdbuf();
  using Traits = std::char_traits<char>;
  // The characters the input can give without waiting: those in its buffer, or
  // those the system already holds for it. Only a read past them can wait, and
  // the output is handed on just before that; a terminal gets it before every
  // read, as a person types only after seeing the question.
  std::streamsize ready = terminal_ ? 0 : source->in_avail();
  bool handedOn = false;
  const auto take = [&]() {
    if (ready <= 0 && !handedOn) {
      Flush();
      handedOn = true;
    }
    --ready;
    return source->sbumpc();
  };
  length = 0;
  bool anything = false;
  char last = '\0';
  for (;;) {
    const Traits::int_type next = take();
    if (Traits::eq_int_type(next, Traits::eof())) break;
    anything = true;
    const char c = Traits::to_char_type(next);
    if (c == '\n') break;
    if (c == '\r') {
      // Everything up to and including the next line feed belongs to this line end.
      for (;;) {
        const Traits::int_type skipped = take();
        if (Traits::eq_int_type(skipped, Traits::eof()) || Traits::to_char_type(skipped) == '\n')
          break;
        if (Traits::to_char_type(skipped) != '\r') passedOver = AnswerLine::TextAfterReturn;
      }
      break;
    }
    if (length < capacity) {
      line[length++] = c;
    } else if (c != ' ' && passedOver == AnswerLine::Whole) {
      passedOver = AnswerLine::TextPastKept;
    }
    last = c;
  }
  if (!anything || last == CtrlZ) return false;
  return true;
}

void Console::ReadField(char* field, std::size_t length) {
  if (terminal_ && lineOpen_) {
    Put("\r\n");
    lineOpen_ = false;
  }
  std::size_t got = 0;
  if (!ReadTypedLine(field, length, got)) FatalIoStop(EndOfFile, IoStatement::Read, "CON");
}

bool Console::ReadAnswerLine(char* line, std::size_t capacity, std::size_t& length) {
  if (terminal_ && lineOpen_) {
    Put("\r\n");
    lineOpen_ = false;
  }
  return ReadTypedLine(line, capacity, length);
}

void Console::WriteRecord(std::string_view record) {
  if (record.empty()) record = " ";
  const std::string_view start = LineStart(record.front(), lineOpen_);
  lineOpen_ = true;
  Put(start);
  Put(record.substr(1));
}

void Console::WriteRaw(std::string_view text) { Put(text); }

void Console::FinishRun() {
  const bool owed = lineOpen_;
  lineOpen_ = false;
  if (owed) Put("\r\n");
  Flush();
}

StandardInputBuffer::StandardInputBuffer(int fd, const SystemCalls& calls)
    : calls_(calls), fd_(fd) {
  setg(space_.data(), space_.data(), space_.data());
}

StandardInputBuffer::int_type StandardInputBuffer::underflow() {
  // An interrupted read is taken again by the read itself.
  const ssize_t count = ReadWatchingStopSignals(calls_, fd_, space_.data(), space_.size());
  if (count <= 0) return traits_type::eof();
  setg(space_.data(), space_.data(), space_.data() + count);
  return traits_type::to_int_type(space_[0]);
}

StandardOutputBuffer::StandardOutputBuffer(int fd, const SystemCalls& calls)
    : calls_(calls), fd_(fd), limit_(WriteLimitOf(calls, fd)) {
  setp(space_.data(), space_.data() + space_.size());
}

std::streamsize StandardOutputBuffer::xsputn(const char* data, std::streamsize size) {
  std::streamsize done = 0;
  while (done < size) {
    if (pptr() == epptr() && !WriteHeld()) return done;
    const std::streamsize piece =
        std::min(size - done, static_cast<std::streamsize>(epptr() - pptr()));
    std::copy_n(data + done, piece, pptr());
    pbump(static_cast<int>(piece));
    done += piece;
  }
  return done;
}

StandardOutputBuffer::int_type StandardOutputBuffer::overflow(int_type c) {
  if (!WriteHeld()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int StandardOutputBuffer::sync() { return WriteHeld() ? 0 : -1; }

bool StandardOutputBuffer::WriteHeld() {
  const char* from = pbase();
  const char* const end = pptr();
  bool written = true;
  while (from < end) {
    const ssize_t count =
        WriteWatchingStopSignals(calls_, fd_, from, static_cast<std::size_t>(end - from), limit_);
    if (count <= 0) {
      written = false;
      break;
    }
    from += count;
  }
  setp(space_.data(), space_.data() + space_.size());
  return written;
}

StandardStreams::StandardStreams(std::ostream& errorOutput, const SystemCalls& calls)
    : inputBuffer_(0, calls),
      outputBuffer_(1, calls),
      input_(&inputBuffer_),
      output_(&outputBuffer_),
      errorOutput_(errorOutput),
      previousTie_(errorOutput.tie()) {
  errorOutput_.tie(&output_);
}

StandardStreams::~StandardStreams() {
  output_.flush();
  errorOutput_.tie(previousTie_);
}

}  // namespace tarvelonix
