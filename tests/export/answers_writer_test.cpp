// tarvelonix-export --format answers: the answers that type a ledger again,
// replayed through the built program, and the ledgers no answers can give back.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <random>

#include "export/export_support.h"
#include "support/temp_folder.h"

namespace tarvelonix::testing {
namespace {

std::vector<std::string> Trimmed(const std::string& text) {
  std::vector<std::string> lines = LinesOf(text);
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  return lines;
}

TEST(AnswersExport, HouseholdAnswersAndTheirReplay) {
  TempFolder folder;
  folder.WriteFile("H.LED", CrLfLines(HouseholdLedgerLines()));
  const RunOutcome answers = ExportInProcess({"--format", "answers", "H.LED"});
  ASSERT_EQ(answers.status, 0) << answers.errors;
  EXPECT_EQ(answers.output,
            "NEW\n\nHOUSEHOLD ACCOUNT\nACCT 1001\n01/02/89\n500.00\n"
            "01/05/89\nD1001\n45.50\n01/09/89\nCDEP1\n1250.00\n01/12/89\nD1002\n304.75\n"
            "WRITE\n");
  // The recipe: one entry taken out of the answers, one corrected, then typed.
  std::string edited = answers.output;
  edited.replace(edited.find("01/09/89\nCDEP1\n1250.00\n"), 23, "");
  edited.replace(edited.find("304.75"), 6, "304.57");
  ASSERT_EQ(RunProgram(edited, folder.Path(), {"FIXED.LED"}).status, 0);
  const std::vector<std::string> fixed = Trimmed(folder.ReadFile("FIXED.LED"));
  ASSERT_EQ(fixed.size(), 14u);
  EXPECT_EQ(fixed[10], ".     01/12/89    D1002             .00        304.57        149.93");
  EXPECT_EQ(fixed[13], ".     01/12/89      TOTALS          .00        350.07        149.93");
}

TEST(AnswersExport, AFullLedgerEndsWithoutWrite) {
  TempFolder folder;
  folder.WriteFile("L.LED", Fixture("long.LED"));
  const RunOutcome answers = ExportProgram({"--format", "answers", "L.LED"}, folder.Path());
  ASSERT_EQ(answers.status, 0) << answers.errors;
  // 6 answers before the entries, 3 for each of the 487 entries, no WRITE.
  EXPECT_EQ(LinesOf(answers.output).size(), 6u + 3u * 487u);
  const std::string last = "\n09/18/68\nD486\n62.15\n";
  EXPECT_EQ(answers.output.substr(answers.output.size() - last.size()), last);
  ASSERT_EQ(RunProgram(answers.output, folder.Path(), {"R.LED"}).status, 0);
  EXPECT_EQ(Trimmed(folder.ReadFile("R.LED")), Trimmed(Fixture("long.LED")));
}

// What no typed answer gives back: the answers are refused, naming the line.
TEST(AnswersExport, WhatNoAnswerGivesBackIsRefusedByItsLine) {
  struct Row {
    const char* why;
    std::function<void(std::vector<std::string>&)> edit;
    std::string refusal;
  };
  const Row rows[] = {
      {"a date the date rules would write otherwise",
       [](std::vector<std::string>& l) { l[10].replace(6, 8, "1/9/89  "); },
       "H.LED:11: the date \"1/9/89  \" cannot be typed again: the date question makes "
       "\"01/09/89\" of it; write it as MM/DD/YY on that line\n"},
      // A blank date would be taken for no date at all by a replay that
      // skipped the shape of what it reads back.
      {"a blank date", [](std::vector<std::string>& l) { l[10].replace(6, 8, "        "); },
       "H.LED:11: the entry has no date, and the date question takes no blank answer; write its "
       "date as MM/DD/YY on that line\n"},
      {"a date the date question refuses",
       [](std::vector<std::string>& l) { l[9].replace(6, 8, "ab/05/89"); },
       "H.LED:10: the date \"ab/05/89\" cannot be typed again: the date question refuses it; "
       "write it as MM/DD/YY on that line\n"},
      {"more entries than the dialogue takes",
       [](std::vector<std::string>& l) { l.insert(l.begin() + 9, 485, l[9]); },
       "H.LED:497: a new ledger takes 487 entries, and this is the 488th; type the ledger as "
       "two: tarvelonix-export --format answers --through DATE, then --carry --from the next "
       "day\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    TempFolder folder;
    std::vector<std::string> lines = HouseholdLedgerLines();
    row.edit(lines);
    folder.WriteFile("H.LED", CrLfLines(lines));
    const RunOutcome answers = ExportInProcess({"--format", "answers", "H.LED"});
    EXPECT_EQ(answers.status, 2);
    EXPECT_EQ(answers.output, "");
    EXPECT_EQ(answers.errors, row.refusal);
  }
}

// Lines 10 on (entries, separators, TOTALS) as compared: without trailing blanks.
std::vector<std::string> FromFirstEntry(const std::string& ledger) {
  std::vector<std::string> lines = Trimmed(ledger);
  lines.erase(lines.begin(), lines.begin() + std::min<std::ptrdiff_t>(std::ssize(lines), 9));
  return lines;
}

// A header edited by hand that the program reads and continues: the answers
// give the values it uses, each header line they cannot keep is told, and
// the replay has the entries, balances and totals that OLD then WRITE gives.
TEST(AnswersExport, HandEditedHeaderGivesWhatContinuingTheLedgerGives) {
  struct Row {
    const char* why;
    std::function<void(std::vector<std::string>&)> edit;
    std::string header;      // the six header answers
    std::string notedLines;  // the lines told as kept by no answer
  };
  const Row rows[] = {
      {"a beginning balance without its point",
       [](std::vector<std::string>& l) { l[4].replace(57, 10, "    351698"); },
       "NEW\n\nHOUSEHOLD ACCOUNT\nACCT 1001\n01/02/89\n3516.98\n", "5"},
      {"a beginning balance that stands left-aligned",
       [](std::vector<std::string>& l) { l[4].replace(57, 10, "500.00    "); },
       "NEW\n\nHOUSEHOLD ACCOUNT\nACCT 1001\n01/02/89\n500.00\n", "5"},
      {"other spacing before the label",
       [](std::vector<std::string>& l) { l[0] = ".  ACCOUNT: HOUSEHOLD ACCOUNT"; },
       "NEW\n\nSEHOLD ACCOUNT\nACCT 1001\n01/02/89\n500.00\n", "1"},
      {"a note on a separator line and one after the heading",
       [](std::vector<std::string>& l) {
         l[3] = ". printed 1/3/89";
         l[7] += "   (cents)";
       },
       "NEW\n\nHOUSEHOLD ACCOUNT\nACCT 1001\n01/02/89\n500.00\n", "4 8"},
      {"a header line longer than 80 columns",
       [](std::vector<std::string>& l) { l[1] += std::string(60, ' ') + "kept by hand"; },
       "NEW\n\nHOUSEHOLD ACCOUNT\nACCT 1001\n01/02/89\n500.00\n", ""},
      // The question would read the same value, but a replay takes only an
      // amount read as written.
      {"a beginning balance with a blank before its point",
       [](std::vector<std::string>& l) { l[4].replace(57, 10, "   500 .00"); },
       "NEW\n\nHOUSEHOLD ACCOUNT\nACCT 1001\n01/02/89\n500.00\n", "5"},
      {"a balance of more digits than the ledger shows",
       [](std::vector<std::string>& l) { l[4].replace(57, 10, "123456.781"); },
       "NEW\n\nHOUSEHOLD ACCOUNT\nACCT 1001\n01/02/89\n123456.781\n", "5"},
      {"a name that ends in the character of code 26",
       [](std::vector<std::string>& l) { l[0] = ".     ACCOUNT: HOUSE\x1a"; },
       "NEW\n\nHOUSE\x1a \nACCT 1001\n01/02/89\n500.00\n", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    TempFolder folder;
    std::vector<std::string> lines = HouseholdLedgerLines();
    row.edit(lines);
    const std::string bytes = CrLfLines(lines);
    folder.WriteFile("H.LED", bytes);
    const RunOutcome answers = ExportProgram({"--format", "answers", "H.LED"}, folder.Path());
    ASSERT_EQ(answers.status, 0) << answers.errors;
    EXPECT_EQ(answers.output.substr(0, row.header.size()), row.header);
    std::string noted;
    for (const std::string& note : LinesOf(answers.errors)) {
      EXPECT_EQ(note.rfind("H.LED:", 0), 0u) << note;
      EXPECT_NE(note.find(": note: a new ledger writes this line as "), std::string::npos);
      noted += (noted.empty() ? "" : " ") + note.substr(6, note.find(':', 6) - 6);
    }
    EXPECT_EQ(noted, row.notedLines);

    const RunOutcome replay = RunProgram(answers.output, folder.Path(), {"--replay", "R.LED"});
    ASSERT_EQ(replay.status, 0) << replay.errors;
    folder.WriteFile("C.LED", bytes);
    ASSERT_EQ(RunProgram(Typed({"OLD", "C.LED", "WRITE"}), folder.Path()).status, 0);
    EXPECT_EQ(FromFirstEntry(folder.ReadFile("R.LED")), FromFirstEntry(folder.ReadFile("C.LED")));
  }
}

// Columns 58 to 67 of a line: the balance it shows.
std::string BalanceColumn(const std::string& line) { return line.substr(57, 10); }

// A full ledger of a year, cut in two and carried on: each part typed through
// the built program, the second beginning with the first's balance at the cut.
TEST(AnswersExport, AFullLedgerIsCutInTwoAndCarriedOn) {
  using namespace std::chrono;
  TempFolder folder;
  ASSERT_EQ(RunProgram(HouseholdYearAnswers(487, 2025y / January / 2), folder.Path(), {"FULL.LED"})
                .status,
            0);
  const std::vector<std::string> full = Trimmed(folder.ReadFile("FULL.LED"));
  ASSERT_EQ(full.size(), 499u);
  // The entries of the first half: those dated up to 06/30/25.
  std::size_t firstHalf = 0;
  while (full[9 + firstHalf].substr(12, 2) == "25" && full[9 + firstHalf].substr(6, 5) <= "06/30") {
    ++firstHalf;
  }
  ASSERT_GT(firstHalf, 100u);
  ASSERT_LT(firstHalf, 400u);

  const RunOutcome through =
      ExportProgram({"--format", "answers", "--through", "6/30/25", "FULL.LED"}, folder.Path());
  ASSERT_EQ(through.status, 0) << through.errors;
  EXPECT_EQ(through.errors, "");
  ASSERT_EQ(RunProgram(through.output, folder.Path(), {"A.LED"}).status, 0);
  const RunOutcome carry = ExportProgram(
      {"--format", "answers", "--carry", "--from", "07/01/25", "FULL.LED"}, folder.Path());
  ASSERT_EQ(carry.status, 0) << carry.errors;
  EXPECT_EQ(carry.errors, "");
  ASSERT_EQ(RunProgram(carry.output, folder.Path(), {"B.LED"}).status, 0);

  const std::vector<std::string> first = Trimmed(folder.ReadFile("A.LED"));
  const std::vector<std::string> second = Trimmed(folder.ReadFile("B.LED"));
  ASSERT_EQ(first.size(), firstHalf + 12);
  ASSERT_EQ(second.size(), 487 - firstHalf + 12);
  // The first half: the same header and entry lines, up to the cut.
  EXPECT_EQ(std::vector<std::string>(first.begin(), first.end() - 3),
            std::vector<std::string>(full.begin(), full.begin() + 9 + std::ssize(first) - 12));
  EXPECT_EQ(BalanceColumn(first.back()), BalanceColumn(full[8 + firstHalf]));
  // The second: the same account, opened at the cut with the first's final
  // balance, then the very entry lines of the full ledger from there on.
  EXPECT_EQ(second[0], full[0]);
  EXPECT_EQ(second[1], full[1]);
  EXPECT_EQ(second[2], ".     OPENING DATE:  07/01/25");
  EXPECT_EQ(BalanceColumn(second[4]), BalanceColumn(first.back()));
  EXPECT_EQ(std::vector<std::string>(second.begin() + 9, second.end() - 3),
            std::vector<std::string>(full.begin() + 9 + std::ssize(first) - 12, full.end() - 3));
  EXPECT_EQ(BalanceColumn(second.back()), BalanceColumn(full.back()));
  for (const char* part : {"A.LED", "B.LED"}) {
    SCOPED_TRACE(part);
    const RunOutcome check = RunCommand({TARVELONIX_CHECK_BINARY, part}, "", folder.Path());
    EXPECT_EQ(check.status, 0) << check.output << check.errors;
  }

  // Without --from: a new ledger at the last entry's date and the final
  // balance, which goes on where the full one cannot.
  const RunOutcome next =
      ExportProgram({"--format", "answers", "--carry", "FULL.LED"}, folder.Path());
  ASSERT_EQ(next.status, 0) << next.errors;
  EXPECT_EQ(LinesOf(next.output).size(), 7u);
  ASSERT_EQ(RunProgram(next.output, folder.Path(), {"NEXT.LED"}).status, 0);
  ASSERT_EQ(
      RunProgram(Typed({"OLD", "NEXT.LED", "1/2/26", "D900", "10", "WRITE"}), folder.Path()).status,
      0);
  const std::vector<std::string> carried = Trimmed(folder.ReadFile("NEXT.LED"));
  ASSERT_EQ(carried.size(), 13u);
  EXPECT_EQ(carried[2], ".     OPENING DATE:  " + full[495].substr(6, 8));
  EXPECT_EQ(BalanceColumn(carried[4]), BalanceColumn(full.back()));
  EXPECT_EQ(carried[9].substr(0, 25), ".     01/02/26    D900   ");
}

// Where the dates are not in order around the cut, or a balance cannot begin a
// ledger, there are no answers: the line is named, with what to do.
TEST(AnswersExport, ACutWhereTheDatesAreNotInOrderIsRefused) {
  struct Row {
    const char* why;
    std::vector<std::string> dates;  // of the three entries
    std::vector<std::string> options;
    std::string refusal;
  };
  const Row rows[] = {
      {"a later entry dated before the day the new ledger opens",
       {"01/05/89", "01/09/89", "01/08/89"},
       {"--carry", "--from", "01/09/89"},
       "H.LED:12: this entry of 01/08/89 is before 01/09/89, yet line 11's entry of 01/09/89 is "
       "on the other side: the dates are not in order around the cut; put the entries in date "
       "order, or cut at another date\n"},
      {"an earlier entry dated after the day the first part ends",
       {"01/05/89", "01/09/89", "01/07/89"},
       {"--through", "01/08/89"},
       "H.LED:11: this entry of 01/09/89 is after 01/08/89, yet line 12's entry of 01/07/89 is "
       "on the other side: the dates are not in order around the cut; put the entries in date "
       "order, or cut at another date\n"},
      {"a date with no place in the order",
       {"01/05/89", "1/9/89  ", "01/12/89"},
       {"--through", "01/10/89"},
       "H.LED:11: the date \"1/9/89  \" is no MM/DD/YY date, so it has no place before or after "
       "the date the ledger is cut at; write it as MM/DD/YY on that line\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    std::vector<std::string> lines = HouseholdLedgerLines();
    for (std::size_t k = 0; k < 3; ++k) lines[9 + k].replace(6, 8, row.dates[k]);
    TempFolder folder;
    folder.WriteFile("H.LED", CrLfLines(lines));
    std::vector<std::string> arguments = {"--format", "answers"};
    arguments.insert(arguments.end(), row.options.begin(), row.options.end());
    arguments.push_back("H.LED");
    const RunOutcome answers = ExportInProcess(arguments);
    EXPECT_EQ(answers.status, 2);
    EXPECT_EQ(answers.output, "");
    EXPECT_EQ(answers.errors, row.refusal);
  }
}

TEST(AnswersExport, CarryFindsItsEntriesByTheirDates) {
  struct Row {
    const char* why;
    std::vector<std::string> options;
    std::string answers;  // from the opening date on
  };
  const Row rows[] = {
      {"from the day of an entry: that entry on",
       {"--carry", "--from", "1/9/89"},
       "01/09/89\n454.50\n01/09/89\nCDEP1\n1250.00\n01/12/89\nD1002\n304.75\nWRITE\n"},
      {"from a day between entries: the next one on",
       {"--carry", "--from", "01/06/89"},
       "01/06/89\n454.50\n01/09/89\nCDEP1\n1250.00\n01/12/89\nD1002\n304.75\nWRITE\n"},
      {"from a day after the last entry: none",
       {"--carry", "--from", "02/01/89"},
       "02/01/89\n1399.75\nWRITE\n"},
      {"from a day before the first: every entry, from the beginning balance",
       {"--carry", "--from", "01/01/89"},
       "01/01/89\n500.00\n01/05/89\nD1001\n45.50\n01/09/89\nCDEP1\n1250.00\n01/12/89\nD1002\n"
       "304.75\nWRITE\n"},
      {"without --from: the last entry's day and the final balance",
       {"--carry"},
       "01/12/89\n1399.75\nWRITE\n"},
      {"from one day through another",
       {"--carry", "--from", "01/06/89", "--through", "01/11/89"},
       "01/06/89\n454.50\n01/09/89\nCDEP1\n1250.00\nWRITE\n"},
      {"through a day before the first entry: the header alone",
       {"--through", "01/04/89"},
       "01/02/89\n500.00\nWRITE\n"},
  };
  TempFolder folder;
  folder.WriteFile("H.LED", CrLfLines(HouseholdLedgerLines()));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    std::vector<std::string> arguments = {"--format", "answers"};
    arguments.insert(arguments.end(), row.options.begin(), row.options.end());
    arguments.push_back("H.LED");
    const RunOutcome answers = ExportInProcess(arguments);
    ASSERT_EQ(answers.status, 0) << answers.errors;
    EXPECT_EQ(answers.errors, "");
    EXPECT_EQ(answers.output, "NEW\n\nHOUSEHOLD ACCOUNT\nACCT 1001\n" + row.answers);
  }
  // A balance below zero cannot be typed as the one a ledger begins with.
  std::vector<std::string> lines = HouseholdLedgerLines();
  lines[9] = EntryLineText("01/05/89", "D1001  ", "       .00", "    545.50");
  folder.WriteFile("N.LED", CrLfLines(lines));
  const RunOutcome negative =
      ExportInProcess({"--format", "answers", "--carry", "--from", "01/09/89", "N.LED"});
  EXPECT_EQ(negative.status, 2);
  EXPECT_EQ(negative.output, "");
  EXPECT_EQ(negative.errors,
            "N.LED:10: the balance here, -45.50, would begin the new ledger, and a beginning "
            "balance is typed without a sign; carry from a date where the balance is not below "
            "zero\n");

  // A balance that comes back to zero a hair below it, as the ledger's sums
  // do (.70 - .10 - .60), shows .00 and begins the new ledger at .00.
  lines = HouseholdLedgerLines();
  lines[4] = ".                    BEGINNING BALANCE IS:                      .00";
  lines[9] = EntryLineText("01/05/89", "C      ", "       .70", "       .00");
  lines[10] = EntryLineText("01/09/89", "D1     ", "       .00", "       .10");
  lines[11] = EntryLineText("01/12/89", "D2     ", "       .00", "       .60");
  folder.WriteFile("Z.LED", CrLfLines(lines));
  const RunOutcome zero = ExportInProcess({"--format", "answers", "--carry", "Z.LED"});
  EXPECT_EQ(zero.status, 0) << zero.errors;
  EXPECT_EQ(zero.errors, "");
  EXPECT_EQ(zero.output, "NEW\n\nHOUSEHOLD ACCOUNT\nACCT 1001\n01/12/89\n.00\nWRITE\n");
}

// Header lines edited at random the ways a person edits them in an editor.
// Every ledger the program still continues gets its answers; their replay
// has the entries, balances and totals that OLD then WRITE gives a copy, and
// a header line is told as not kept exactly where the replay's line differs
// from what continuing the ledger writes back.
TEST(AnswersExport, RandomHandEditedHeadersReplayAsTheContinuedLedger) {
  std::vector<std::vector<std::string>> bases = {HouseholdLedgerLines()};
  {
    TempFolder folder;
    RunProgram(Typed({"NEW", "N.LED", "NEW ONE", "N1", "3/4/05", "10", "3/5/05", "D7", ".25",
                      "3/6/05", "C8", "100", "WRITE"}),
               folder.Path());
    bases.push_back(LinesOf(folder.ReadFile("N.LED")));
    RunProgram(Typed({"OLD", "N.LED", "3/8/05", "D10", "1.5", "WRITE"}), folder.Path());
    bases.push_back(LinesOf(folder.ReadFile("N.LED")));
  }
  std::mt19937 random(20270102);
  const auto pick = [&random](std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
  };
  const auto widened = [](std::string& line, std::size_t width) {
    if (line.size() < width) line.resize(width, ' ');
  };
  int continued = 0;
  int noted = 0;
  constexpr int Ledgers = 150;
  for (int run = 0; run < Ledgers; ++run) {
    std::vector<std::string> lines = bases[pick(bases.size())];
    std::string what = "ledger " + std::to_string(run) + ":";
    for (std::size_t edits = 1 + pick(3); edits > 0; --edits) {
      const std::size_t j = pick(9);
      std::string& line = lines[j];
      switch (pick(8)) {
        case 0: {  // the beginning balance without its point, or moved in its column
          widened(lines[4], 67);
          std::string field = lines[4].substr(57, 10);
          const std::size_t point = field.find('.');
          if (pick(2) == 0 && point != std::string::npos) {
            field.erase(point, 1);
            field.insert(0, " ");
            what += " balance-without-point";
          } else {
            const std::size_t first = field.find_first_not_of(' ');
            const std::string digits = first == std::string::npos ? "" : field.substr(first);
            field = std::string(pick(10 - digits.size() + 1), ' ') + digits;
            field.resize(10, ' ');
            what += " balance-moved";
          }
          lines[4].replace(57, 10, field);
          break;
        }
        case 1:
          what += " note-on-line-" + std::to_string(j + 1);
          line += "  checked 1/3/89";
          break;
        case 2:
          what += " past-column-80-on-line-" + std::to_string(j + 1);
          widened(line, 80);
          line += "kept by hand";
          break;
        case 3:
          what += " respaced-line-" + std::to_string(j + 1);
          if (pick(2) == 0 && line.size() > 2 && line[1] == ' ') {
            line.erase(1, 1);
          } else {
            line.insert(1, " ");
          }
          break;
        case 4: {
          what += " name-or-id-bytes";
          static const std::string Bytes[] = {"\xc3\xa9", "\x1a", "\t", "A", " ", ";", "\"", "7"};
          std::string& header = lines[pick(2)];
          widened(header, 40);
          header.replace(15 + pick(20), 1, Bytes[pick(std::size(Bytes))]);
          break;
        }
        case 5: {
          what += " opening-date-text";
          static const std::string Dates[] = {"1/2/89  ",
                                              "no date!",
                                              "        ",
                                              "02/30/89",
                                              "01-02-89",
                                              "\x1a"
                                              "1/02/89"};
          widened(lines[2], 29);
          lines[2].replace(21, 8, Dates[pick(std::size(Dates))]);
          break;
        }
        case 6:
          what += " separator-text-" + std::to_string(j + 1);
          line = pick(2) == 0 ? "." : ". page 1";
          break;
        default:
          what += " trailing-blanks-" + std::to_string(j + 1);
          line += std::string(1 + pick(30), ' ');
          break;
      }
    }
    SCOPED_TRACE(what);
    TempFolder folder;
    const std::string bytes = CrLfLines(lines);
    folder.WriteFile("C.LED", bytes);
    folder.WriteFile("H.LED", bytes);
    const RunOutcome old = RunProgram(Typed({"OLD", "C.LED", "WRITE"}), folder.Path());
    if (old.status == 2) continue;  // a beginning balance the program refuses
    ASSERT_EQ(old.status, 0) << old.errors;
    ++continued;
    // The check calls such a ledger sound or warned, never refused.
    const RunOutcome check = RunCommand({TARVELONIX_CHECK_BINARY, "H.LED"}, "", folder.Path());
    EXPECT_TRUE(check.status == 0 || check.status == 1) << check.output << check.errors;
    const RunOutcome answers = ExportInProcess({"--format", "answers", "H.LED"});
    ASSERT_EQ(answers.status, 0) << answers.errors;
    const RunOutcome replay = RunProgram(answers.output, folder.Path(), {"--replay", "R.LED"});
    ASSERT_EQ(replay.status, 0) << replay.errors;
    const std::vector<std::string> written = Trimmed(folder.ReadFile("C.LED"));
    const std::vector<std::string> replayed = Trimmed(folder.ReadFile("R.LED"));
    EXPECT_EQ(FromFirstEntry(folder.ReadFile("R.LED")), FromFirstEntry(folder.ReadFile("C.LED")));
    std::string differing;
    for (std::size_t j = 0; j < 9; ++j) {
      if (replayed[j] != written[j]) differing += std::to_string(j + 1) + " ";
    }
    std::string told;
    for (const std::string& note : LinesOf(answers.errors)) {
      ASSERT_EQ(note.rfind("H.LED:", 0), 0u) << note;
      told += note.substr(6, note.find(':', 6) - 6) + " ";
    }
    EXPECT_EQ(told, differing) << answers.errors;
    noted += told.empty() ? 0 : 1;
  }
  RecordProperty("continued", continued);
  RecordProperty("noted", noted);
  // The edits leave most ledgers continued, and many with a line not kept.
  EXPECT_GT(continued, Ledgers / 2);
  EXPECT_GT(noted, Ledgers / 4);
}

}  // namespace
}  // namespace tarvelonix::testing
