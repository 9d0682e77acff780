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

void Console::WriteShown(std::string_view shown) {
  // The owed line end and the shown text (at most ConsoleLineWidth characters)
  // go to the stream's buffer as one unformatted piece: a formatted insertion
  // costs about as much as building the whole line, and a run of a full ledger
  // writes thousands of lines.
  const std::string_view start = LineStart(' ', lineOpen_);
  char line[2 + ConsoleLineWidth];
  std::copy(start.begin(), start.end(), line);
  std::copy(shown.begin(), shown.end(), line + start.size());
  Put(std::string_view(line, start.size() + shown.size()));
  lineOpen_ = true;
}

void Console::Put(std::string_view text) {
  if (text.empty()) return;
  if (output_.rdbuf()->sputn(text.data(), static_cast<std::streamsize>(text.size())) !=
      static_cast<std::streamsize>(text.size())) {
    output_.setstate(std::ios::badbit);
  }
}

void Console::WriteListLine(std::initializer_list<std::string_view> items) {
  WriteListLine(items.begin(), items.size());
}

void Console::WriteListLine(const std::string_view* items, std::size_t count) {
  WriteItems({}, items, count);
}

void Console::WriteItems(std::string_view lead, const std::string_view* items, std::size_t count) {
  // Shown characters of the line being built; a line never shows more than
  // ConsoleLineWidth of them.
  char shown[ConsoleLineWidth];
  std::size_t used = 0;
  for (std::size_t i = 0; i <= count; ++i) {
    std::string_view item = i == 0 ? lead : items[i - 1];
    // An item that reaches the end of the room ends the line; what is left of it
    // begins the next line, on which the later items follow.
    while (item.size() >= ConsoleLineWidth - used) {
      const std::size_t room = ConsoleLineWidth - used;
      std::copy_n(item.begin(), room, shown + used);
      WriteShown(std::string_view(shown, ConsoleLineWidth));
      used = 0;
      item.remove_prefix(room);
    }
    std::copy_n(item.begin(), item.size(), shown + used);
    used += item.size();
  }
  WriteShown(std::string_view(shown, used));
}

void Console::WriteBlankLines(int count) {
  for (int i = 0; i < count; ++i) WriteListLine({" "});
}

void Console::WriteIndentedLine(std::initializer_list<std::string_view> items) {
  WriteItems(Blanks.substr(0, ConsoleIndent), items.begin(), items.size());
}

void Console::WriteDeeplyIndentedLine(std::string_view text) {
  WriteListLine({Blanks.substr(0, DeepConsoleIndent), text});
}

bool Console::ReadLine(char* line, std::size_t capacity, std::size_t& length) {
  output_.flush();
  std::streambuf* source = input_.rdbuf();
  using Traits = std::char_traits<char>;
  length = 0;
  bool anything = false;
  char last = '\0';
  for (;;) {
    const Traits::int_type next = source->sbumpc();
    if (Traits::eq_int_type(next, Traits::eof())) break;
    anything = true;
    const char c = Traits::to_char_type(next);
    if (c == '\n') break;
    if (c == '\r') {
      // Everything up to and including the next line feed belongs to this line end.
      for (;;) {
        const Traits::int_type skipped = source->sbumpc();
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
  Put(LineStart(record.front(), lineOpen_));
  Put(record.substr(1));
  lineOpen_ = true;
}

void Console::WriteRaw(std::string_view text) { Put(text); }

void Console::FinishRun() {
  if (lineOpen_) Put("\r\n");
  lineOpen_ = false;
  output_.flush();
}

}  // namespace tarvelonix
