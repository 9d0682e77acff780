// The check's status is a promise about the program itself: on many ledgers
// edited at random, it must be what OLD, then WRITE, does to a copy.
#include <gtest/gtest.h>

#include <random>

#include "check/check_support.h"
#include "support/temp_folder.h"

namespace tarvelonix::testing {
namespace {

// A ledger's lines as the promise counts them: one code-26 end mark at the
// very end left out, lines split at LF, one CR before the LF and the
// trailing blanks not counted, and a last line without its LF still a line.
std::vector<std::string> ComparedLines(std::string bytes) {
  if (!bytes.empty() && bytes.back() == '\x1a') bytes.pop_back();
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < bytes.size()) {
    std::size_t end = bytes.find('\n', from);
    std::string line =
        bytes.substr(from, end == std::string::npos ? std::string::npos : end - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return lines;
}

// What the program does to a copy: 2 when it refuses it, else 0 when WRITE
// gives the same lines back and 1 when a line changed; `written` is then what
// WRITE wrote.
int ProgramVerdict(const std::string& bytes, std::string& written, std::string& why) {
  TempFolder folder(false);
  folder.WriteFile("C.LED", bytes);
  const RunOutcome run = RunProgram(Typed({"OLD", "C.LED", "WRITE"}), folder.Path());
  if (run.status == 2) return 2;
  if (run.status != 0) {
    why = "the program ended with " + std::to_string(run.status) + ": " + run.errors;
    return -1;
  }
  written = folder.ReadFile("C.LED");
  return ComparedLines(written) == ComparedLines(bytes) ? 0 : 1;
}

// The answers the export gives for the ledger, typed into the program on the
// new road under a new name; false when the export finds none to give, which
// only an entry may cause (a line from the first entry line on); `noted` when
// the export told of header lines the answers cannot keep.
bool ReplayedAnswers(const std::string& bytes, std::string& replayed, bool& noted,
                     std::string& why) {
  TempFolder folder(false);
  folder.WriteFile("C.LED", bytes);
  const RunOutcome answers = ExportProgram({"--format", "answers", "C.LED"}, folder.Path());
  if (answers.status == 2 && answers.output.empty() && answers.errors.rfind("C.LED:", 0) == 0) {
    if (std::stoi(answers.errors.substr(6)) < 10) why = "refused for its header: " + answers.errors;
    return false;
  }
  noted = !answers.errors.empty();
  if (answers.status != 0) {
    why = "the answers export ended with " + std::to_string(answers.status) + ": " + answers.errors;
    return false;
  }
  const RunOutcome run = RunProgram(answers.output, folder.Path(), {"R.LED"});
  if (run.status != 0) why = "the replay ended with " + std::to_string(run.status);
  replayed = folder.ReadFile("R.LED");
  return true;
}

// Lines from the first entry line on: the entries, balances and totals.
std::vector<std::string> EntriesAndTotals(const std::string& bytes) {
  std::vector<std::string> lines = ComparedLines(bytes);
  lines.erase(lines.begin(), lines.begin() + std::min<std::ptrdiff_t>(std::ssize(lines), 9));
  return lines;
}

// The ledgers the edits start from: one typed by hand, one the program wrote
// new, one continued by the program (header lines of 80 columns).
std::vector<std::string> BaseLedgers() {
  std::vector<std::string> bases = {CrLfLines(HouseholdLedgerLines()), Fixture("long.LED")};
  TempFolder folder(false);
  RunProgram(Typed({"NEW", "N.LED", "NEW ONE", "N1", "3/4/05", "10", "3/5/05", "D7", ".25",
                    "3/6/05", "C8", "100", "3/7/05", "C9", "5", "WRITE"}),
             folder.Path());
  bases.push_back(folder.ReadFile("N.LED"));
  RunProgram(Typed({"OLD", "N.LED", "3/8/05", "D10", "1.5", "WRITE"}), folder.Path());
  bases.push_back(folder.ReadFile("N.LED"));
  return bases;
}

class LedgerEditor {
 public:
  explicit LedgerEditor(std::uint32_t seed) : random_(seed) {}

  // One edit of the kinds a person makes in an editor, or of the fuzzer's.
  std::string Edit(std::string bytes, std::string& what) {
    std::vector<std::string> lines = SplitKeepingEnds(bytes);
    const std::size_t n = lines.size();
    if (n == 0) return bytes;
    const std::size_t trailerStart = n >= 3 ? n - 3 : 0;
    auto any = [&](std::size_t count) { return Pick(count); };
    auto column = [&](std::size_t first, std::size_t width) { return first - 1 + any(width); };
    switch (any(16)) {
      case 0:
        what += " separator-deleted";
        if (n >= 3) lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(trailerStart + any(2)));
        break;
      case 1:
        what += " both-separators-deleted";
        if (n >= 3) {
          lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(trailerStart),
                      lines.begin() + static_cast<std::ptrdiff_t>(trailerStart + 2));
        }
        break;
      case 2:
        what += " header-line-deleted";
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(any(std::min<std::size_t>(n, 9))));
        break;
      case 3: {
        what += " amount-moved";
        std::string& line = lines[EntryLine(n)];
        if (line.size() >= 53) {
          const std::string credit = line.substr(29, 10);
          line.replace(29, 10, line.substr(43, 10));
          line.replace(43, 10, credit);
        }
        break;
      }
      case 4:
        what += " balance-changed";
        SetByte(lines[EntryLine(n)], column(58, 10), static_cast<char>('0' + any(10)));
        break;
      case 5:
        what += " total-changed";
        SetByte(lines[n - 1], column(30, 38), static_cast<char>('0' + any(10)));
        break;
      case 6:
        what += " minus-in-amount";
        SetByte(lines[EntryLine(n)], column(30, 24), '-');
        break;
      case 7:
        what += " letter-for-digit";
        SetByte(lines[any(n)], column(1, 67), 'l');
        break;
      case 8:
        what += " note-after-line";
        Append(lines[any(n)], "  checked");
        break;
      case 9:
        what += " line-after-totals";
        lines.push_back(any(2) == 0 ? "note\r\n" : "\r\n");
        break;
      case 10:
        what += " lf-only";
        for (std::string& line : lines) {
          if (line.size() >= 2 && line[line.size() - 2] == '\r') line.erase(line.size() - 2, 1);
        }
        break;
      case 11:
        what += " trailing-blanks-or-end-mark";
        if (any(2) == 0) {
          Append(lines[any(n)], "    ");
        } else {
          lines.push_back("\x1a");
        }
        break;
      case 12:
        what += " line-deleted";
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(any(n)));
        break;
      case 13:
        what += " line-doubled";
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(any(n)), lines[any(n)]);
        break;
      default: {
        // The fuzzer's kind: one byte anywhere, set, put in or taken out, of
        // any value, the line ends and the end marks most of all.
        std::string joined = Join(lines);
        static const char Special[] = {'\r', '\n', '\0', '\x1a', ' ', '.', '\t', 'C', 'D'};
        const char value = any(2) == 0 ? Special[any(sizeof Special)] : static_cast<char>(any(256));
        const std::size_t at = any(joined.size() + 1);
        const std::size_t how = any(3);
        if (how == 0 && at < joined.size()) {
          joined[at] = value;
        } else if (how == 1) {
          joined.insert(at, 1, value);
        } else if (at < joined.size()) {
          joined.erase(at, 1);
        }
        what += " byte-" + std::to_string(how) + "@" + std::to_string(at) + "=" +
                std::to_string(static_cast<unsigned char>(value));
        return joined;
      }
    }
    return Join(lines);
  }

  std::size_t Pick(std::size_t count) {
    return count == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, count - 1)(random_);
  }

 private:
  static std::vector<std::string> SplitKeepingEnds(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < bytes.size()) {
      const std::size_t end = bytes.find('\n', from);
      const std::size_t next = end == std::string::npos ? bytes.size() : end + 1;
      lines.push_back(bytes.substr(from, next - from));
      from = next;
    }
    return lines;
  }
  static std::string Join(const std::vector<std::string>& lines) {
    std::string joined;
    for (const std::string& line : lines) joined += line;
    return joined;
  }
  // Inside the line's own characters, before its end.
  static void SetByte(std::string& line, std::size_t at, char value) {
    const std::size_t end = line.find_first_of("\r\n");
    if (at < (end == std::string::npos ? line.size() : end)) line[at] = value;
  }
  static void Append(std::string& line, std::string_view text) {
    const std::size_t end = line.find_first_of("\r\n");
    line.insert(end == std::string::npos ? line.size() : end, text);
  }
  std::size_t EntryLine(std::size_t n) { return n > 12 ? 9 + Pick(n - 12) : Pick(n); }

  std::mt19937 random_;
};

TEST(CheckContract, StatusIsWhatOldThenWriteDoesToACopy) {
  const std::vector<std::string> bases = BaseLedgers();
  LedgerEditor editor(20261224);
  int agreed[3] = {0, 0, 0};
  int replayed = 0;
  constexpr int Ledgers = 400;
  for (int run = 0; run < Ledgers; ++run) {
    std::string what = "ledger " + std::to_string(run) + ":";
    const std::size_t base = editor.Pick(bases.size());
    what += " base " + std::to_string(base);
    std::string bytes = bases[base];
    const std::size_t edits = 1 + editor.Pick(3);
    for (std::size_t e = 0; e < edits; ++e) bytes = editor.Edit(bytes, what);
    SCOPED_TRACE(what);
    std::string why;
    std::string written;
    const int expected = ProgramVerdict(bytes, written, why);
    ASSERT_GE(expected, 0) << why;
    TempFolder folder;
    folder.WriteFile("C.LED", bytes);
    const RunOutcome check = CheckInProcess({"C.LED"});
    ASSERT_EQ(check.status, expected) << check.output << check.errors;
    ++agreed[expected];
    if (expected == 2) continue;
    // The answers of a sound ledger type the same lines again, unless a header
    // line was told as one they cannot keep; those of one with warnings, or
    // with such a header line, the entries, balances and totals that
    // continuing it gives.
    std::string again;
    bool noted = false;
    if (!ReplayedAnswers(bytes, again, noted, why)) {
      ASSERT_EQ(why, "");
      continue;
    }
    ASSERT_EQ(why, "");
    ++replayed;
    if (expected == 0 && !noted) {
      ASSERT_EQ(ComparedLines(again), ComparedLines(bytes));
    } else {
      ASSERT_EQ(EntriesAndTotals(again), EntriesAndTotals(written));
    }
  }
  EXPECT_GT(replayed, Ledgers / 5);
  // The edits reach every verdict often, or the agreement says little.
  for (const int count : agreed) EXPECT_GT(count, Ledgers / 20);
}

}  // namespace
}  // namespace tarvelonix::testing
