/*
 * Drives the console with typed lines and compares what it shows byte for byte, on a terminal and
 * redirected. Input comes from a watched buffer, a string stream, or a temporary file read through
 * the standard input's own buffer; output goes to string streams, a refusing buffer, or the
 * standard output's buffer. The recurring subject is the owed line end: a line stays open until
 * the next line, a terminal read or FinishRun ends it, so most tests call FinishRun before
 * comparing the final output. Tests on the fixture must call Start first, and the replaced system
 * calls share globals that each row resets.
 */
#include "system/console.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#include "system/fatal_stop.h"
#include "system/system_calls.h"

namespace tarvelonix {
namespace {

using namespace std::string_literals;

// Typed lines that also note what the output held each time the console began
// to wait for a new line: that shows whether a line end came before the wait.
class WatchedInput : public std::streambuf {
 public:
  // Keeps a reference to the output, not a copy, so the string stream must outlive this buffer and
  // must be the very one the console writes to.
  WatchedInput(std::string typed, const std::ostringstream& output)
      : typed_(std::move(typed)), output_(output) {}

  const std::vector<std::string>& OutputAtEachWait() const { return atWait_; }

 protected:
  // A peek: it neither moves on nor notes a wait. No get area is ever set, so characters are
  // fetched through these two overrides one at a time and a line start cannot slip past unseen.
  int_type underflow() override {
    return next_ < typed_.size() ? traits_type::to_int_type(typed_[next_]) : traits_type::eof();
  }
  // Taking the first character of a line is what counts as a wait. For "X\nY\n" the output is
  // noted when X and when Y are taken, and not for the line feeds.
  int_type uflow() override {
    if (lineStart_) atWait_.push_back(output_.str());
    // Checked after the note is made, so an attempt to take a character at the end of the input is
    // also recorded as a wait when it falls at a line start.
    if (next_ >= typed_.size()) return traits_type::eof();
    const char c = typed_[next_++];
    // Only a line feed starts a new line here; a carriage return leaves the rest of the line, up
    // to the line feed, in the same wait.
    lineStart_ = c == '\n';
    return traits_type::to_int_type(c);
  }

 private:
  std::string typed_;
  const std::ostringstream& output_;
  std::size_t next_ = 0;
  bool lineStart_ = true;
  std::vector<std::string> atWait_;
};

// Members are destroyed in reverse order, so the console goes before the stream it reads, that
// before its buffer, and the output last. Reordering the fields would leave references to objects
// already gone.
class ConsoleTest : public ::testing::Test {
 protected:
  // The buffer has to exist before the stream is pointed at it, and the stream before the console
  // is built on it. The output is not emptied here, so a second call in one test would add to what
  // the first console showed.
  Console& Start(std::string typed, bool terminal) {
    typed_.emplace(std::move(typed), output_);
    input_.rdbuf(&*typed_);
    return console_.emplace(input_, output_, terminal);
  }
  std::string Output() const { return output_.str(); }
  // Reads through the optional without a check, so it may be called only after Start.
  const std::vector<std::string>& OutputAtEachWait() const { return typed_->OutputAtEachWait(); }

 private:
  std::ostringstream output_;
  std::optional<WatchedInput> typed_;
  // Without a buffer the stream is in a failed state; setting the buffer in Start also clears that
  // state, which is why no separate clear is needed.
  std::istream input_{nullptr};
  std::optional<Console> console_;
};

const std::string Indent(10, ' ');

// Typed text as the program's standard input holds it: in the console's own
// buffer, read from a file with one read. Lines waiting whole in that buffer
// are taken in place, all others as they come, so each table of typed lines
// runs through both.
class TypedFile {
 public:
  explicit TypedFile(std::string_view typed) {
    char name[] = "/tmp/tarvelonix-typed-XXXXXX";
    fd_ = mkstemp(name);
    if (fd_ < 0) throw std::runtime_error("mkstemp failed");
    // The name is removed at once, yet the file lives on for as long as the descriptor is open.
    // Nothing is left in /tmp even if the test ends early.
    unlink(name);
    if (write(fd_, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) {
      throw std::runtime_error("cannot write the typed text");
    }
    // Writing left the file position at the end; without going back to the start, the buffer would
    // find no input at all.
    lseek(fd_, 0, SEEK_SET);
    buffer_ = std::make_unique<StandardInputBuffer>(fd_);
    stream_.rdbuf(buffer_.get());
  }
  ~TypedFile() { close(fd_); }
  TypedFile(const TypedFile&) = delete;
  TypedFile& operator=(const TypedFile&) = delete;

  std::istream& Stream() { return stream_; }

 private:
  int fd_ = -1;
  std::unique_ptr<StandardInputBuffer> buffer_;
  std::istream stream_{nullptr};
};

// The same typed text held by a string stream or by the standard input's buffer.
struct HeldInput {
  // The text is kept in the string stream in both cases, but once the file exists Stream hands out
  // only that one, so a test reads from a single source.
  explicit HeldInput(const std::string& typed, bool standard) : text(typed) {
    if (standard) file = std::make_unique<TypedFile>(typed);
  }
  std::istream& Stream() { return file ? file->Stream() : text; }

  std::istringstream text;
  std::unique_ptr<TypedFile> file;
};

// The version is joined to its neighbour as adjacent string literals, so TARVELONIX_VERSION has to
// be a quoted string. Any change here must be matched in GreetingAndQuestion below.
void WriteGreetingAndQuestion(Console& console) {
  console.WriteBlankLines(2);
  console.WriteIndentedLine({"WELCOME TO TARVELONIX " TARVELONIX_VERSION});
  console.WriteBlankLines(1);
  console.WriteIndentedLine({"LET US BEGIN"});
  console.WriteBlankLines(2);
  console.WriteIndentedLine({"Is output file old or new? "});
}

// A blank line is one blank followed by its line end, so two of them give " \r\n \r\n". The
// question stands last without a line end, because that one is still owed; the tests add it where
// they expect it.
const std::string GreetingAndQuestion =
    " \r\n \r\n" + Indent + "WELCOME TO TARVELONIX " TARVELONIX_VERSION "\r\n \r\n" + Indent +
    "LET US BEGIN\r\n \r\n \r\n" + Indent + "Is output file old or new? ";

// After the question come its owed line end, one blank with its line end, and a second blank whose
// line end is written by FinishRun. That accounts for the "\r\n \r\n \r\n" at the end.
TEST_F(ConsoleTest, StartOfARunRedirected) {
  Console& console = Start("NEW\n", false);
  WriteGreetingAndQuestion(console);
  TextField<3> answer;
  console.ReadTextField(answer);
  console.WriteBlankLines(2);
  console.FinishRun();
  EXPECT_EQ(answer.View(), "NEW");
  ASSERT_EQ(OutputAtEachWait().size(), 1u);
  // Nothing ahead of the first blank line; the line end owed by the question
  // waits for the next line, and the answer is not among the output.
  EXPECT_EQ(OutputAtEachWait()[0], GreetingAndQuestion);
  EXPECT_EQ(Output(), GreetingAndQuestion + "\r\n \r\n \r\n");
}

// The final bytes equal those of the redirected run; only the moment differs. Here the line end
// owed by the question is written before the wait, so the user does not type on the question's own
// line.
TEST_F(ConsoleTest, StartOfARunOnATerminal) {
  Console& console = Start("NEW\n", true);
  WriteGreetingAndQuestion(console);
  TextField<3> answer;
  console.ReadTextField(answer);
  EXPECT_FALSE(console.LineOpen());
  console.WriteBlankLines(2);
  console.FinishRun();
  ASSERT_EQ(OutputAtEachWait().size(), 1u);
  // The typed line stands below the question; the next blank line starts
  // where the user's line end left the cursor.
  EXPECT_EQ(OutputAtEachWait()[0], GreetingAndQuestion + "\r\n");
  EXPECT_EQ(Output(), GreetingAndQuestion + "\r\n \r\n \r\n");
}

// Both rows end with the same output, so only the notes at each wait and LineOpen tell the modes
// apart. On a terminal the first read pays the line end; redirected, the line stays open across
// both reads until B is written.
TEST_F(ConsoleTest, LineOpenAroundReadsInBothModes) {
  const struct {
    bool terminal;
    std::vector<std::string> atWait;
    std::string output;
  } rows[] = {
      {true, {"          A?\r\n", "          A?\r\n"}, "          A?\r\nB\r\n"},
      {false, {"          A?", "          A?"}, "          A?\r\nB\r\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.terminal ? "terminal" : "redirected");
    std::ostringstream output;
    WatchedInput typed("X\nY\n", output);
    std::istream input(&typed);
    Console console(input, output, row.terminal);
    console.WriteIndentedLine({"A?"});
    TextField<1> first;
    TextField<1> second;
    console.ReadTextField(first);
    EXPECT_EQ(console.LineOpen(), !row.terminal);
    console.ReadTextField(second);  // a second read in a row owes nothing more
    EXPECT_EQ(console.LineOpen(), !row.terminal);
    console.WriteListLine({"B"});
    console.FinishRun();
    EXPECT_EQ(std::string(first.View()) + std::string(second.View()), "XY");
    EXPECT_EQ(typed.OutputAtEachWait(), row.atWait);
    EXPECT_EQ(output.str(), row.output);
  }
}

// A replay reads whole answer lines; the console around the read must be the
// one a field's read leaves, on a terminal and redirected.
TEST_F(ConsoleTest, AnAnswerLineIsReadAsAFieldIs) {
  // Two consoles get the same question and the same typed line, one read by field and one by whole
  // line, and are then compared with each other instead of with fixed text.
  for (const bool terminal : {true, false}) {
    SCOPED_TRACE(terminal ? "terminal" : "redirected");
    std::ostringstream fieldOutput;
    WatchedInput fieldTyped("LONGER ANSWER\n", fieldOutput);
    std::istream fieldInput(&fieldTyped);
    Console fieldConsole(fieldInput, fieldOutput, terminal);
    fieldConsole.WriteIndentedLine({"A?"});
    TextField<3> field;
    fieldConsole.ReadTextField(field);

    std::ostringstream lineOutput;
    WatchedInput lineTyped("LONGER ANSWER\n", lineOutput);
    std::istream lineInput(&lineTyped);
    Console lineConsole(lineInput, lineOutput, terminal);
    lineConsole.WriteIndentedLine({"A?"});
    // Holds 8 of the 13 characters in "LONGER ANSWER", so the line is cut to "LONGER A". The text
    // is taken by its length, with no closing zero expected.
    char line[8];
    std::size_t length = 0;
    ASSERT_TRUE(lineConsole.ReadAnswerLine(line, sizeof line, length));
    EXPECT_EQ(std::string(line, length), "LONGER A");
    EXPECT_EQ(lineConsole.LineOpen(), fieldConsole.LineOpen());
    EXPECT_EQ(lineTyped.OutputAtEachWait(), fieldTyped.OutputAtEachWait());
    // The end of the input is reported as false here, where a field's read would be a fatal stop.
    // It comes after the waits are compared, while both consoles have still made exactly one read.
    EXPECT_FALSE(lineConsole.ReadAnswerLine(line, sizeof line, length));
    lineConsole.FinishRun();
    fieldConsole.FinishRun();
    EXPECT_EQ(lineOutput.str(), fieldOutput.str());
  }
}

// Shows that a line end is held back: right after the blank line only the blank itself is out, and
// the line counts as open until FinishRun.
TEST_F(ConsoleTest, BlankLineShowsOneBlankAndTheRunEndsItsLastLine) {
  Console& console = Start("", false);
  console.WriteBlankLines(1);
  EXPECT_EQ(Output(), " ");
  EXPECT_TRUE(console.LineOpen());
  console.FinishRun();
  console.FinishRun();  // the owed line end is written once
  EXPECT_EQ(Output(), " \r\n");
  EXPECT_FALSE(console.LineOpen());
}

TEST_F(ConsoleTest, FinishRunOwesNothingWhenNoLineIsOpen) {
  Console& console = Start("X\n", true);
  console.FinishRun();
  EXPECT_EQ(Output(), "");
  console.WriteListLine({"Q"});
  TextField<1> field;
  console.ReadTextField(field);
  console.FinishRun();  // the terminal read already ended the line
  EXPECT_EQ(Output(), "Q\r\n");
}

// The field pads "1/x/89" with four blanks to its length of 10, and the next item begins with a
// blank of its own, which makes the five blanks before "Re-enter". Deep indentation is 18 blanks,
// the ordinary one 10.
TEST_F(ConsoleTest, ShapesAndJoinedItems) {
  Console& console = Start("", false);
  console.WriteDeeplyIndentedLine("**** Enter credit to account ****.");
  console.WriteIndentedLine({"Error in date.", TextField<10>("1/x/89"), " Re-enter date now."});
  console.WriteListLine({"10"});
  console.FinishRun();
  EXPECT_EQ(Output(), std::string(18, ' ') + "**** Enter credit to account ****.\r\n" + Indent +
                          "Error in date.1/x/89     Re-enter date now.\r\n10\r\n");
}

TEST_F(ConsoleTest, IndentedLineShowsEveryItemItIsGiven) {
  Console& console = Start("", false);
  console.WriteIndentedLine({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"});
  console.FinishRun();
  EXPECT_EQ(Output(), Indent + "abcdefghij\r\n");
}

std::string Chars(std::size_t length, char c) { return std::string(length, c); }

// A line holds 79 characters and is ended as soon as the 79th is written, even if nothing follows.
// So 78 characters give one line end, while 79 give two, the second ending an empty line. 200
// characters split as 79, 79 and 42; with 70 and then 20, nine of the 20 fit and eleven are
// carried over, followed by the next item.
TEST_F(ConsoleTest, WidthRuleContinuesLongLines) {
  const std::string a79 = Chars(79, 'a');
  const std::string a78 = Chars(78, 'a');
  const struct {
    std::string_view why;
    std::vector<std::string> items;
    std::string output;
  } rows[] = {
      {"78 characters fit", {a78}, a78 + "\r\n"},
      {"79 more, in one item", {a78 + "b"}, a78 + "b\r\n\r\n"},
      {"last item exactly fills: one more empty line", {a78, "b"}, a78 + "b\r\n\r\n"},
      {"item exactly fills, later items follow", {a78, "b", "c"}, a78 + "b\r\nc\r\n"},
      {"an item past the end is carried over", {a78, "bc"}, a78 + "b\r\nc\r\n"},
      {"several items, the one crossing is split",
       {Chars(70, 'a'), Chars(20, 'b'), "c"},
       Chars(70, 'a') + Chars(9, 'b') + "\r\n" + Chars(11, 'b') + "c\r\n"},
      {"one item over three lines",
       {Chars(200, 'a')},
       a79 + "\r\n" + a79 + "\r\n" + Chars(42, 'a') + "\r\n"},
      {"two full lines, then an empty one", {Chars(158, 'a')}, a79 + "\r\n" + a79 + "\r\n\r\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.why));
    std::ostringstream output;
    std::istringstream input;
    Console console(input, output, false);
    // These are views into the row's strings, which outlive the call; the pointer and count form
    // is used because the number of items differs from row to row.
    std::vector<std::string_view> items(row.items.begin(), row.items.end());
    console.WriteListLine(items.data(), items.size());
    console.FinishRun();
    EXPECT_EQ(output.str(), row.output);
  }
}

// The indentation counts towards the width: 10 blanks and 69 characters reach 79, so the line is
// ended at once and FinishRun then ends an empty one.
TEST_F(ConsoleTest, IndentedTextEndingInColumn79EndsItsLine) {
  Console& console = Start("", false);
  console.WriteIndentedLine({Chars(69, 'x')});
  console.FinishRun();
  EXPECT_EQ(Output(), Indent + Chars(69, 'x') + "\r\n\r\n");
}

// The rows with a zero byte use std::string literals, since a plain literal would be cut at the
// zero. Expected fields are written out to their full 10 characters, because View includes the
// padding.
TEST_F(ConsoleTest, TypedLinesFillFields) {
  const struct {
    std::string_view why;
    std::string typed;
    std::vector<std::string> fields;  // each read into a field of 10
  } rows[] = {
      {"line feed ends a line", "AB\nCD\n", {"AB        ", "CD        "}},
      {"CR LF is one line end", "AB\r\nCD\r\n", {"AB        ", "CD        "}},
      {"after a CR the rest up to the LF is passed over",
       "AB\rjunk\nCD\n",
       {"AB        ", "CD        "}},
      {"CR CR LF is one line end", "AB\r\r\nCD\n", {"AB        ", "CD        "}},
      {"an empty line gives blanks", "\n\r\nX\n", {Chars(10, ' '), Chars(10, ' '), "X         "}},
      {"a long line is cut, the rest lost", "ABCDEFGHIJKLMNOP\nQ\n", {"ABCDEFGHIJ", "Q         "}},
      {"exactly ten characters", "ABCDEFGHIJ\nQ\n", {"ABCDEFGHIJ", "Q         "}},
      {"characters taken as typed", " old\tX \n", {" old\tX    "}},
      {"zero bytes and bytes above 127 kept", "A\0B\xff\x80\n"s, {"A\0B\xff\x80     "s}},
      {"Ctrl-Z not at the end is a character", "\032AB\n", {"\032AB       "}},
      {"a last line without a line end is a line", "AB\nCD", {"AB        ", "CD        "}},
      {"a last line ended by a lone CR", "AB\r", {"AB        "}},
  };
  for (const auto& row : rows) {
    for (const bool standard : {false, true}) {
      SCOPED_TRACE(std::string(row.why) + (standard ? ", standard input" : ", string stream"));
      std::ostringstream output;
      HeldInput input(row.typed, standard);
      Console console(input.Stream(), output, false);
      for (std::size_t i = 0; i < row.fields.size(); ++i) {
        SCOPED_TRACE("read " + std::to_string(i + 1));
        TextField<10> field;
        console.ReadTextField(field);
        EXPECT_EQ(field.View(), row.fields[i]);
      }
      EXPECT_EQ(output.str(), "");  // the answers never reach the output
    }
  }
}

// The leading blank counts as a character, so " OLD" becomes " OL" and the D is lost with the rest
// of its line. The second read replaces the whole field and keeps the lower case.
TEST_F(ConsoleTest, ShortFieldsKeepTheirFirstCharacters) {
  Console& console = Start(" OLD\nold\n", false);
  TextField<3> answer;
  console.ReadTextField(answer);
  EXPECT_EQ(answer.View(), " OL");
  console.ReadTextField(answer);
  EXPECT_EQ(answer.View(), "old");
}

// Ctrl-Z means the end of the input when it is the last character before a CR, a line feed or the
// end of the text. This holds even after other characters or past the field's 10, so the whole
// line is examined, not just the part that is kept.
TEST_F(ConsoleTest, EndOfConsoleInputIsAFatalStop) {
  const struct {
    std::string_view why;
    std::string typed;
    int linesBefore;  // lines read well before the end
  } rows[] = {
      {"nothing at all", "", 0},
      {"nothing after the last line", "AB\n", 1},
      {"nothing after a last line without line end", "AB", 1},
      {"Ctrl-Z alone", "\x1a\n", 0},
      {"Ctrl-Z after typed text", "AB\x1a\r\n", 0},
      {"Ctrl-Z beyond the field's length", "ABCDEFGHIJKL\x1a\n", 0},
      {"Ctrl-Z before a lone CR", "OK\nAB\x1a\rmore\nCD\n", 1},
      {"Ctrl-Z at the very end of the input", "AB\x1a", 0},
  };
  for (const auto& row : rows) {
    for (const bool standard : {false, true}) {
      SCOPED_TRACE(std::string(row.why) + (standard ? ", standard input" : ", terminal"));
      std::ostringstream output;
      HeldInput input(row.typed, standard);
      // The string stream plays a terminal and the file plays redirected input, so each row runs
      // in both modes as well as through both kinds of buffer.
      Console console(input.Stream(), output, !standard);
      TextField<10> field;
      for (int i = 0; i < row.linesBefore; ++i) console.ReadTextField(field);
      // Set after the good reads, which overwrite the field, and just before the failing one, so a
      // partial fill would show. Its nine characters are padded to ten in the comparison below.
      field.Assign("UNTOUCHED");
      try {
        console.ReadTextField(field);
        ADD_FAILURE() << "no fatal stop";
      } catch (const FatalStop& stop) {
        EXPECT_EQ(stop.Number(), EndOfFile);
        EXPECT_EQ(stop.Statement(), IoStatement::Read);
        EXPECT_EQ(stop.UnitName(), "CON");
      }
      EXPECT_EQ(field.View(), "UNTOUCHED ");  // the field is not filled
    }
  }
}

// An unknown control such as X acts like a blank. '0' adds one line end to what a blank gives,
// while '1' and '+' give the same bytes whether a line is open or not.
TEST(LineStart, CarriageControls) {
  const struct {
    char control;
    bool lineOpen;
    std::string_view start;
  } rows[] = {
      {' ', true, "\r\n"},        {' ', false, ""},
      {'X', true, "\r\n"},        {'X', false, ""},
      {'0', true, "\r\n\r\n"},    {'0', false, "\r\n"},
      {'1', true, "\r\n\f\b \r"}, {'1', false, "\r\n\f\b \r"},
      {'+', true, "\r"},          {'+', false, "\r"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(1, row.control) + (row.lineOpen ? " open" : " closed"));
    EXPECT_EQ(LineStart(row.control, row.lineOpen), row.start);
  }
}

// The first character of a record is used up as its control and not shown. The empty record acts
// like a blank control with no text: it ends the line of ONE and leaves an empty line, which
// FinishRun ends.
TEST_F(ConsoleTest, RecordsSentToTheConsoleFollowTheirCarriageControl) {
  Console& console = Start("", false);
  console.WriteRecord("1PAGE");
  console.WriteRecord("+OVER");
  console.WriteRecord("0TWO");
  console.WriteRecord(" ONE");
  console.WriteRecord("");
  console.FinishRun();
  EXPECT_EQ(Output(), "\r\n\f\b \rPAGE\rOVER\r\n\r\nTWO\r\nONE\r\n\r\n");
}

// An output that refuses what it is given: at once, or only when it is
// flushed (it then drops what it held).
class RefusingOutput : public std::streambuf {
 public:
  explicit RefusingOutput(bool atOnce) : atOnce_(atOnce) {}
  std::size_t held = 0;

 protected:
  // Taking 0 bytes makes the stream fail at once; otherwise the size is counted and the bytes are
  // dropped. Single characters do not come through here but through the default overflow, which
  // refuses them, so the late-refusal rows rely on text being written in blocks.
  std::streamsize xsputn(const char*, std::streamsize size) override {
    if (atOnce_) return 0;
    held += static_cast<std::size_t>(size);
    return size;
  }
  int sync() override { return -1; }

 private:
  bool atOnce_;
};

// The rows differ in when the output is really handed on. With no answer waiting, the read flushes
// first, so the stop is the refused write and not the end of the input. With the answer already
// there, nothing is flushed until FinishRun.
TEST(ConsoleOutput, ARefusedWriteIsOneFatalStop) {
  const struct {
    std::string_view why;
    bool atOnce;
    std::string typed;
    int linesBeforeStop;  // lines written before the stop shows; -1: at the end of the run
  } rows[] = {
      {"refused at the first line", true, "A\n", 0},
      {"refused at the flush before a read that would wait", false, "", 1},
      {"refused at the end of the run, every answer typed ahead", false, "A\n", -1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.why));
    RefusingOutput refusing(row.atOnce);
    std::ostream output(&refusing);
    std::istringstream input(row.typed);
    Console console(input, output, false);
    // Takes any step and demands a FatalStop from it; an exception of another type is not caught
    // here and fails the test by itself.
    const auto expectStop = [](const auto& step) {
      try {
        step();
        ADD_FAILURE() << "no fatal stop";
      } catch (const FatalStop& stop) {
        EXPECT_EQ(stop.Number(), WriteRefused);
        EXPECT_EQ(stop.Statement(), IoStatement::Write);
        EXPECT_EQ(stop.UnitName(), "CON");
      }
    };
    const auto writeAndRead = [&console] {
      console.WriteIndentedLine({"Is output file old or new? "});
      TextField<3> answer;
      console.ReadTextField(answer);
    };
    if (row.linesBeforeStop == 0) {
      expectStop([&console] { console.WriteIndentedLine({"WELCOME"}); });
    } else if (row.linesBeforeStop == 1) {
      expectStop(writeAndRead);
    } else {
      writeAndRead();
      EXPECT_GT(refusing.held, 0u);  // nothing was handed on before the end
      expectStop([&console] { console.FinishRun(); });
    }
    // Told once: what follows is dropped without a second stop.
    EXPECT_NO_THROW(console.WriteBlankLines(2));
    EXPECT_NO_THROW(console.FinishRun());
  }
}

// The standard streams' own buffers, driven through the seam: reads and writes
// the system interrupts are taken again, and a write it refuses is the
// console's one fatal stop, without a real descriptor or strace.
namespace through_seam {

// The replacements are free functions with no object to keep state in, so the test steers them and
// reads their results through these variables. They keep their values from row to row.
int interruptions = 0;  // calls still to be interrupted, reads and writes alike
bool refuseWrites = false;
std::string typed;
std::string written;

// Hands out the front of the typed text and removes it. Once the text is used up the count is 0,
// which a reader takes as the end of the file.
ssize_t Read(int, void* data, std::size_t size) {
  if (interruptions > 0) {
    --interruptions;
    errno = EINTR;
    return -1;
  }
  const std::size_t count = std::min(size, typed.size());
  std::copy_n(typed.data(), count, static_cast<char*>(data));
  typed.erase(0, count);
  return static_cast<ssize_t>(count);
}

// An interrupted call takes none of the bytes, so a repeated write must offer the same ones again
// and they appear once in the written text.
ssize_t Write(int, const void* data, std::size_t size) {
  if (interruptions > 0) {
    --interruptions;
    errno = EINTR;
    return -1;
  }
  if (refuseWrites) {
    errno = EIO;
    return -1;
  }
  written.append(static_cast<const char*>(data), size);
  return static_cast<ssize_t>(size);
}

// Always ready: the wait returns at once.
int Ready(pollfd* fds, nfds_t, const timespec*, const sigset_t*) {
  // Reports exactly the events that were asked for, so the same function serves a wait for reading
  // and one for writing. Only the first entry is filled in.
  fds[0].revents = fds[0].events;
  return 1;
}

// A regular file: the writes are not cut to pieces.
int RegularFile(int, struct stat* status) {
  *status = {};
  status->st_mode = S_IFREG | 0600;
  return 0;
}

int NoTerminal(int) { return 0; }

}  // namespace through_seam

TEST(ConsoleSeam, StandardStreamsReadAndWriteThroughTheSeam) {
  // Starts from the real calls and replaces five of them; the rest stay real.
  SystemCalls calls = RealSystemCalls();
  calls.read = through_seam::Read;
  calls.write = through_seam::Write;
  calls.ppoll = through_seam::Ready;
  calls.fstat = through_seam::RegularFile;
  calls.isatty = through_seam::NoTerminal;
  const struct {
    std::string_view why;
    int interruptions;
    bool refuseWrites;
  } rows[] = {
      {"every call as it comes", 0, false},
      {"the first calls interrupted", 3, false},
      {"the write refused", 0, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.why));
    through_seam::interruptions = row.interruptions;
    through_seam::refuseWrites = row.refuseWrites;
    through_seam::typed = "HOUSE.LED\r\nEND\r\n";
    through_seam::written.clear();
    // The descriptor numbers only fill the parameter: the replaced calls ignore them, so the
    // test's real input and output are not touched by those calls.
    StandardInputBuffer inputBuffer(0, calls);
    StandardOutputBuffer outputBuffer(1, calls);
    std::istream input(&inputBuffer);
    std::ostream output(&outputBuffer);
    Console console(input, output, false);
    console.WriteIndentedLine({"Enter file name."});
    TextField<9> name;
    if (row.refuseWrites) {
      // The output is handed on before the read that would wait, and refused.
      try {
        console.ReadTextField(name);
        ADD_FAILURE() << "no fatal stop";
      } catch (const FatalStop& stop) {
        EXPECT_EQ(stop.Number(), WriteRefused);
        EXPECT_EQ(stop.Statement(), IoStatement::Write);
        EXPECT_EQ(stop.UnitName(), "CON");
      }
      EXPECT_EQ(through_seam::written, "");
      // The console has already had its fatal stop, so the checks of a good run below do not apply
      // to this row.
      continue;
    }
    console.ReadTextField(name);
    EXPECT_EQ(name.View(), "HOUSE.LED");
    console.FinishRun();
    EXPECT_EQ(through_seam::written, "          Enter file name.\r\n");
    // Shows that the interruptions really took place and were used up; otherwise the row could
    // pass without a single call having been repeated.
    EXPECT_EQ(through_seam::interruptions, 0);
  }
}

// What one console shows, written either through the standard output's
// buffer (into a file) or through any other stream.
std::string ShownBy(bool standardOutput, const std::function<void(Console&)>& write) {
  std::istringstream typed;
  if (!standardOutput) {
    std::ostringstream shown;
    Console console(typed, shown, false);
    write(console);
    console.FinishRun();
    return shown.str();
  }
  char name[] = "/tmp/tarvelonix-shown-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  unlink(name);
  {
    // The inner block ends the console, the stream and the buffer before the file is measured and
    // its descriptor closed.
    StandardOutputBuffer buffer(fd);
    std::ostream shown(&buffer);
    Console console(typed, shown, false);
    write(console);
    console.FinishRun();
  }
  // Going to the end gives the file's length in bytes. The read below names position 0 itself, so
  // the file position need not be set back.
  std::string text(static_cast<std::size_t>(lseek(fd, 0, SEEK_END)), '\0');
  const ssize_t got = pread(fd, text.data(), text.size(), 0);
  close(fd);
  if (got != static_cast<ssize_t>(text.size())) throw std::runtime_error("cannot read back");
  return text;
}

// Lines laid out when the program is built show exactly what the same lines
// written one by one show, whether a line is owed before them or not.
TEST(ConsoleLines, ShowWhatTheLinesWrittenOneByOneShow) {
  // Pairs a prepared block of lines with a function that writes the same lines singly. The row of
  // 68 characters reaches column 78 with its indentation, the last length before the width rule
  // would add an empty line.
  struct Row {
    const char* what;
    ConsoleLines lines;
    std::function<void(Console&)> oneByOne;
  };
  const Row rows[] = {
      {"blank lines, then a question", ConsoleLines().Blank(2).Indented("Enter debt to account."),
       [](Console& console) {
         console.WriteBlankLines(2);
         console.WriteIndentedLine({"Enter debt to account."});
       }},
      {"a question between blank lines with two hints",
       ConsoleLines()
           .Blank(2)
           .Indented("Enter date of transaction.")
           .Blank(1)
           .Indented("If finished with input,enter WRITE.")
           .Indented("If you wish to quit enter END."),
       [](Console& console) {
         console.WriteBlankLines(2);
         console.WriteIndentedLine({"Enter date of transaction."});
         console.WriteBlankLines(1);
         console.WriteIndentedLine({"If finished with input,enter WRITE."});
         console.WriteIndentedLine({"If you wish to quit enter END."});
       }},
      {"a deeply indented line", ConsoleLines().DeeplyIndented("**** Enter credit ****."),
       [](Console& console) { console.WriteDeeplyIndentedLine("**** Enter credit ****."); }},
      {"the longest indented line that fits", ConsoleLines().Indented(std::string(68, 'x')),
       [](Console& console) { console.WriteIndentedLine({std::string(68, 'x')}); }},
      {"blank lines alone", ConsoleLines().Blank(3),
       [](Console& console) { console.WriteBlankLines(3); }},
  };
  for (const Row& row : rows) {
    for (const bool owed : {false, true}) {
      for (const bool standardOutput : {false, true}) {
        SCOPED_TRACE(std::string(row.what) + (owed ? ", a line owed" : ", no line owed") +
                     (standardOutput ? ", standard output" : ", another stream"));
        // Writing X leaves its line open, so whatever follows must begin by paying that line end.
        // This shows whether a prepared block does so as a single line does.
        const auto before = [owed](Console& console) {
          if (owed) console.WriteListLine({"X"});
        };
        // The reference is written through the same kind of output as the block it is compared
        // with, so a difference can come only from the way the lines were written.
        const std::string expected = ShownBy(standardOutput, [&](Console& console) {
          before(console);
          row.oneByOne(console);
        });
        EXPECT_EQ(ShownBy(standardOutput,
                          [&](Console& console) {
                            before(console);
                            console.WriteLines(row.lines);
                          }),
                  expected);
        // Guards the reference itself: with a line owed it must begin with "X\r\n", or the two
        // could agree while both missed the line end. With nothing owed it compares two empty
        // strings.
        EXPECT_EQ(expected.substr(0, owed ? 3 : 0), owed ? "X\r\n" : "");
      }
    }
  }
}

}  // namespace
}  // namespace tarvelonix
