// Console line output and input, including the width rule and the two modes.
#include "records/console.h"

#include <algorithm>
#include <istream>
#include <ostream>

#include "records/fatal_stop.h"

namespace tarvelonix {

namespace {

constexpr char CtrlZ = 26;
constexpr std::string_view Blanks = "                  ";  // DeepConsoleIndent blanks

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
    : input_(input), output_(output), terminal_(terminal) {}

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
  WriteItems({}, items, count);
}

void Console::WriteItems(std::string_view lead, const std::string_view* items, std::size_t count) {
  // The owed line end and the shown characters (never more than
  // ConsoleLineWidth of them), assembled here and appended in one piece: a run
  // of a full ledger shows thousands of lines, and a stream call per item costs
  // more than the whole line.
  char line[2 + ConsoleLineWidth];
  const std::string_view start = LineStart(' ', lineOpen_);
  std::size_t length = static_cast<std::size_t>(std::copy(start.begin(), start.end(), line) - line);
  std::size_t used = 0;
  for (std::size_t i = 0; i <= count; ++i) {
    std::string_view item = i == 0 ? lead : items[i - 1];
    // An item that reaches the end of the room ends the line; what is left of it
    // begins the next line, on which the later items follow.
    while (item.size() >= ConsoleLineWidth - used) {
      const std::size_t room = ConsoleLineWidth - used;
      std::copy_n(item.begin(), room, line + length);
      Put(std::string_view(line, length + room));
      lineOpen_ = true;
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
  Put(std::string_view(line, length));
  lineOpen_ = true;
}

void Console::WriteBlankLines(int count) {
  // The dialogue mostly shows its blank lines in pairs: they go out together.
  constexpr int Together = 8;
  char lines[3 * Together];
  while (count > 0) {
    std::size_t length = 0;
    for (int i = 0; i < std::min(count, Together); ++i) {
      if (lineOpen_) {
        lines[length++] = '\r';
        lines[length++] = '\n';
      }
      lines[length++] = ' ';
      lineOpen_ = true;
    }
    Put(std::string_view(lines, length));
    count -= Together;
  }
}

void Console::WriteIndentedLine(std::initializer_list<std::string_view> items) {
  WriteItems(Blanks.substr(0, ConsoleIndent), items.begin(), items.size());
}

void Console::WriteDeeplyIndentedLine(std::string_view text) {
  WriteItems(Blanks.substr(0, DeepConsoleIndent), &text, 1);
}

bool Console::ReadLine(char* line, std::size_t capacity, std::size_t& length) {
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
      }
      break;
    }
    if (length < capacity) line[length++] = c;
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
  if (!ReadLine(field, length, got)) FatalIoStop(EndOfFile, IoStatement::Read, "CON");
  std::fill(field + got, field + length, ' ');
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

}  // namespace tarvelonix
