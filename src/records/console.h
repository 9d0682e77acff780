// The console: every prompt and message goes out as a list-style line, every
// answer comes in as one typed line filling a fixed-length field.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iosfwd>
#include <string_view>

#include "records/text_field.h"

namespace tarvelonix {

inline constexpr int ConsoleIndent = 10;
inline constexpr int DeepConsoleIndent = 18;
inline constexpr int ConsoleLineWidth = 79;

// What one carriage-control character asks to be written ahead of a line.
// Used by the console and by every device a ledger can be bound to.
std::string_view LineStart(char carriageControl, bool lineOpen);

class Console {
 public:
  // terminal: standard input and output are both terminals. Then a read ends
  // the line owed by the prompt itself; otherwise the owed line end waits for
  // the next line written.
  //
  // Lines go into the output stream's buffer and reach the console when a read
  // would wait: on a terminal before every read, otherwise only when the input
  // holds no complete line that can be taken at once, so that a driver waiting
  // for each prompt sees it and answers typed ahead cost no write each. An
  // error output tied to the output stream (as the standard error output is
  // tied to the standard output) therefore always follows what was shown
  // before it. A write the output refuses is a fatal stop (WriteRefused,
  // "WRITE", "CON"), told once; what comes after it is dropped.
  Console(std::istream& input, std::ostream& output, bool terminal);

  // One list-style line: a carriage-control blank, then the items joined as they
  // are. Lines wider than ConsoleLineWidth continue on further lines.
  void WriteListLine(std::initializer_list<std::string_view> items);
  void WriteListLine(const std::string_view* items, std::size_t count);

  // The shapes the dialogue is written in.
  void WriteBlankLines(int count);
  void WriteIndentedLine(std::initializer_list<std::string_view> items);
  void WriteDeeplyIndentedLine(std::string_view text);

  // Fills the field from the next typed line; the end of console input is a
  // fatal stop, and the field then keeps what it held (the line is read into a
  // copy first, as text typed ahead of a Ctrl-Z is lost).
  template <std::size_t N>
  void ReadTextField(TextField<N>& field) {
    TextField<N> typed;
    ReadField(typed.chars.data(), N);
    field = typed;
  }

  // One typed line, its first `capacity` characters kept, the rest passed over.
  // Returns false at the end of console input (nothing read, or Ctrl-Z just
  // before the line end). Leaves lineOpen alone: the callers decide.
  bool ReadLine(char* line, std::size_t capacity, std::size_t& length);

  // A record whose first character is its carriage control, as a ledger line
  // sent to the console device is.
  void WriteRecord(std::string_view record);

  // Text written as it is, with no line rules: the missing-file-name prompt.
  void WriteRaw(std::string_view text);

  // The owed line end, written once at the end of every run, and everything
  // shown handed to the console. A refused write is the fatal stop above,
  // thrown only when it was not told before, so a second call is quiet.
  void FinishRun();

  bool LineOpen() const { return lineOpen_; }
  bool Terminal() const { return terminal_; }

 private:
  void ReadField(char* field, std::size_t length);
  // The list-style line of a leading item (the indent, or nothing) and the items.
  void WriteItems(std::string_view lead, const std::string_view* items, std::size_t count);
  // Unformatted text straight into the output stream's buffer, in one piece.
  void Put(std::string_view text);
  // Everything written so far handed on to the console.
  void Flush();
  [[noreturn]] void OutputRefused();

  std::istream& input_;
  std::ostream& output_;
  bool terminal_;
  bool lineOpen_ = false;
  bool outputFailed_ = false;
};

}  // namespace tarvelonix
