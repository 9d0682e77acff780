// The console: every prompt and message goes out as a list-style line, every
// answer comes in as one typed line filling a fixed-length field.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <istream>
#include <ostream>
#include <streambuf>
#include <string_view>

#include "system/stop_signals.h"
#include "system/system_calls.h"
#include "text/text_field.h"

namespace tarvelonix {

inline constexpr int ConsoleIndent = 10;
inline constexpr int DeepConsoleIndent = 18;
inline constexpr int ConsoleLineWidth = 79;

// What one carriage-control character asks to be written ahead of a line.
// Used by the console and by every device a ledger can be bound to.
std::string_view LineStart(char carriageControl, bool lineOpen);

// A run of the dialogue's fixed lines (blank lines, indented and deeply
// indented lines), laid out when the program is built, so that a question
// asked for every entry goes to the console as one piece. Each line begins
// with the line end owed before it; the console leaves out the first one when
// no line is owed. A line that would not fit the console's width is refused
// where the text is built.
class ConsoleLines {
 public:
  static constexpr std::size_t Capacity = 256;

  constexpr ConsoleLines Blank(int count) const {
    ConsoleLines more = *this;
    for (int i = 0; i < count; ++i) more.Append("\r\n ");
    return more;
  }
  constexpr ConsoleLines Indented(std::string_view text) const { return Line(ConsoleIndent, text); }
  constexpr ConsoleLines DeeplyIndented(std::string_view text) const {
    return Line(DeepConsoleIndent, text);
  }

  // Every line end included: what is shown after a line that is owed.
  std::string_view Owed() const { return {text_.data(), length_}; }

 private:
  constexpr ConsoleLines Line(int indent, std::string_view text) const {
    if (text.size() >= static_cast<std::size_t>(ConsoleLineWidth - indent)) {
      throw "a fixed console line must fit on one line";
    }
    ConsoleLines more = *this;
    more.Append("\r\n");
    for (int i = 0; i < indent; ++i) more.Append(" ");
    more.Append(text);
    return more;
  }
  constexpr void Append(std::string_view text) {
    if (length_ + text.size() > Capacity) throw "too many fixed console lines for one piece";
    for (const char c : text) text_[length_++] = c;
  }

  std::array<char, Capacity> text_{};
  std::size_t length_ = 0;
};

class StandardInputBuffer;
class StandardOutputBuffer;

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
  // The lines as WriteBlankLines, WriteIndentedLine and WriteDeeplyIndentedLine
  // would show them one by one.
  void WriteLines(const ConsoleLines& lines);

  // Fills the field from the next typed line; the end of console input is a
  // fatal stop, and the field then keeps what it held (the line is read into a
  // copy first, as text typed ahead of a Ctrl-Z is lost).
  template <std::size_t N>
  void ReadTextField(TextField<N>& field) {
    // The bytes after the field tell whether the cut splits a character.
    char typed[N + MaxContinuationBytes];
    // Blanks at the copy's size known when built: a few stores, where blanks
    // after the typed characters would be a fill of a length known only then.
    std::memset(typed, ' ', sizeof typed);
    ReadField(typed, sizeof typed);
    field.AssignTyped(std::string_view(typed, sizeof typed));
  }

  // One typed line, its first `capacity` characters kept, the rest passed over.
  // Returns false at the end of console input (nothing read, or Ctrl-Z just
  // before the line end). Leaves lineOpen alone: the callers decide.
  [[nodiscard]] bool ReadTypedLine(char* line, std::size_t capacity, std::size_t& length);
  // What a line read as an answer was: whole, the end of console input, or a
  // line whose reading passed over text (after a carriage return, or past the
  // `capacity` kept).
  enum class AnswerLine : std::uint8_t { Whole, End, TextAfterReturn, TextPastKept };
  // One answer read as ReadAnswerLine reads it, told with what its reading
  // passed over: a run of answers needs it, and the typed dialogue is spared
  // the look. The common line costs one comparison more than a typed one.
  [[nodiscard]] AnswerLine ReadWatchedLine(char* line, std::size_t capacity, std::size_t& length);

  // One answer read as ReadTextField reads it (on a terminal, the owed line
  // end first), its first `capacity` characters kept, for a caller that needs
  // more of the typed line than the field holds. False at the end of console
  // input.
  [[nodiscard]] bool ReadAnswerLine(char* line, std::size_t capacity, std::size_t& length);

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
  // The typed characters over the start of `field`, which holds blanks
  // already; the end of console input is the fatal stop.
  void ReadField(char* field, std::size_t length);
  // The list-style line of `indent` one-blank items, then the items.
  void WriteItems(std::size_t indent, const std::string_view* items, std::size_t count);
  // Unformatted text straight into the output stream's buffer, in one piece.
  void Put(std::string_view text);
  // An indent's blanks are copied as one block of this fixed size.
  static constexpr std::size_t IndentBlock = 24;
  // Where a piece of at most MaxPiece characters is assembled (a line end, a
  // whole line, and room for the indent block past it): in place in the
  // standard output's buffer, or here for any other stream. EndPiece appends
  // the `length` characters assembled there.
  static constexpr std::size_t MaxPiece = 2 + ConsoleLineWidth + IndentBlock;
  char* BeginPiece();
  void EndPiece(std::size_t length);
  // A line waiting whole in the standard input's buffer, taken at once.
  // False when the buffer holds no complete line.
  // `passedOver` is set only where the line passed over text (Watched).
  template <bool Watched>
  bool TakeWaitingLine(char* line, std::size_t capacity, std::size_t& length, char& last,
                       AnswerLine& passedOver);
  // Whether [from, to) holds a character other than `passed`.
  [[gnu::cold]] static bool AnyOtherThan(const char* from, const char* to, char passed);
  // A line read from the stream, the output handed on before a read that can
  // wait.
  bool ReadLineWaiting(char* line, std::size_t capacity, std::size_t& length,
                       AnswerLine& passedOver);
  // Everything written so far handed on to the console.
  void Flush();
  [[noreturn]] void OutputRefused();

  std::istream& input_;
  std::ostream& output_;
  bool terminal_;
  bool lineOpen_ = false;
  bool outputFailed_ = false;
  StandardInputBuffer* standardInput_;
  StandardOutputBuffer* standardOutput_;
  char piece_[MaxPiece];
};

// The standard input as the console reads it: one fixed buffer, filled by one
// read of the system when it is empty. The console finds and takes a waiting
// line in place.
class StandardInputBuffer : public std::streambuf {
 public:
  static constexpr std::size_t Size = 65536;

  explicit StandardInputBuffer(int fd = 0, const SystemCalls& calls = RealSystemCalls());

  // What was read from the system and not yet taken.
  std::string_view Waiting() const { return {gptr(), static_cast<std::size_t>(egptr() - gptr())}; }
  void Take(std::size_t count) { gbump(static_cast<int>(count)); }

 protected:
  // The end of the input, or a read the system refuses, ends it: no more lines.
  int_type underflow() override;

 private:
  const SystemCalls& calls_;
  int fd_;
  std::array<char, Size> space_;
};

// The standard output as the console writes it: one fixed buffer, handed to
// the system in as few writes as it takes when the console flushes it (a read
// would wait, or the run ends) or when it is full. The console assembles its
// lines in place.
class StandardOutputBuffer : public std::streambuf {
 public:
  static constexpr std::size_t Size = 65536;

  explicit StandardOutputBuffer(int fd = 1, const SystemCalls& calls = RealSystemCalls());

  // Room for `count` characters at the end of what is held, the held ones
  // handed on first where needed; nullptr when that write failed.
  char* Room(std::size_t count) {
    if (static_cast<std::size_t>(epptr() - pptr()) < count && !WriteHeld()) return nullptr;
    return pptr();
  }
  // The `count` characters written at Room() are held with the rest.
  void Appended(std::size_t count) { pbump(static_cast<int>(count)); }

 protected:
  std::streamsize xsputn(const char* data, std::streamsize size) override;
  int_type overflow(int_type c) override;
  // 0 once everything held reached the system, -1 when a write failed (what
  // it held is then dropped, as it has nowhere to go).
  int sync() override;

 private:
  // Writes everything held to the system and empties the buffer; false when
  // a write failed (what was held is dropped then).
  bool WriteHeld();

  const SystemCalls& calls_;
  int fd_;
  WriteLimit limit_;  // so that no write waits where a signal cannot end the wait
  std::array<char, Size> space_;
};

// The standard input and output of a run, for its console. The error output
// given is tied to the output for the object's lifetime, so that whatever
// goes there comes after what was shown before.
class StandardStreams {
 public:
  explicit StandardStreams(std::ostream& errorOutput, const SystemCalls& calls = RealSystemCalls());
  // Hands on what is left of the output and unties the error output.
  ~StandardStreams();
  StandardStreams(const StandardStreams&) = delete;
  StandardStreams& operator=(const StandardStreams&) = delete;

  std::istream& Input() { return input_; }
  std::ostream& Output() { return output_; }

 private:
  StandardInputBuffer inputBuffer_;
  StandardOutputBuffer outputBuffer_;
  std::istream input_;
  std::ostream output_;
  std::ostream& errorOutput_;
  std::ostream* previousTie_;
};

// A console line is assembled in the output's buffer itself; these two run
// for every line shown, so they are inline.
inline char* Console::BeginPiece() {
  if (standardOutput_ == nullptr || outputFailed_) return piece_;
  char* room = standardOutput_->Room(MaxPiece);
  if (room == nullptr) OutputRefused();
  return room;
}

inline void Console::EndPiece(std::size_t length) {
  if (standardOutput_ == nullptr || outputFailed_) {
    Put(std::string_view(piece_, length));
  } else {
    standardOutput_->Appended(length);
  }
}

}  // namespace tarvelonix
