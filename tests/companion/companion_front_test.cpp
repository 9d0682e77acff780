// The command line every companion program reads, and the texts it tells.
#include "companion/companion_front.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/sample_ledgers.h"
#include "support/scripted_run.h"
#include "support/temp_folder.h"

namespace tarvelonix {
namespace {

// The arguments read with one value option (--format), every option and
// operand noted in order as "name=value" or "operand".
struct Read {
  CommandLine line;
  std::string taken;
};

Read ReadLine(const std::vector<const char*>& arguments) {
  Read read;
  read.line = ReadCommandLine(
      static_cast<int>(arguments.size()), arguments.data(), {"--format"},
      [&read](std::string_view name, std::string_view value) {
        if (value == "bad") return std::string("bad value");
        read.taken += std::string(name) + "=" + std::string(value) + " ";
        return std::string();
      },
      [&read](std::string_view operand) {
        if (operand == "REFUSED") return std::string("refused operand");
        read.taken += std::string(operand) + " ";
        return std::string();
      });
  return read;
}

TEST(CompanionFront, FlagsStandAloneAndTakeNoValue) {
  struct Row {
    std::vector<const char*> arguments;
    std::string taken;
    std::string fault;
  };
  const Row rows[] = {
      {{"--all", "A", "--format=--all"}, "--all= A --format=--all ", ""},
      {{"--all", "--all", "A"}, "--all= --all= A ", ""},
      // The next option is no value: "--format" would otherwise take it.
      {{"A", "--format", "--all"},
       "A ",
       "--format needs a value, not the option --all that follows it (a value that begins "
       "with -- is written --format=--all)"},
      {{"A", "--all=yes"}, "A ", "--all takes no value"},
      {{"--", "--all"}, "--all ", ""},
      {{"--al"}, "", "unknown option --al"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.taken + row.fault);
    std::string taken;
    const CommandLine line = ReadCommandLine(
        static_cast<int>(row.arguments.size()), row.arguments.data(), {"--all"}, {"--format"},
        [&taken](std::string_view name, std::string_view value) {
          taken += std::string(name) + "=" + std::string(value) + " ";
          return std::string();
        },
        [&taken](std::string_view operand) {
          taken += std::string(operand) + " ";
          return std::string();
        });
    EXPECT_EQ(taken, row.taken);
    EXPECT_EQ(line.fault, row.fault);
  }
}

TEST(CompanionFront, CommandLineIsReadInOrderUpToTheFirstFault) {
  struct Row {
    std::vector<const char*> arguments;
    std::string taken;
    std::string fault;
    bool help = false;
    bool version = false;
  };
  const Row rows[] = {
      {{"A", "--format", "csv", "B"}, "A --format=csv B ", ""},
      {{"--format=journal", "-"}, "--format=journal - ", ""},
      {{"--", "--format", "-x"}, "--format -x ", ""},
      {{"A", "--formats", "B"}, "A ", "unknown option --formats"},
      {{"--format"}, "", "--format needs a value"},
      {{"--format=bad", "A"}, "", "bad value"},
      {{"A", "REFUSED", "B"}, "A ", "refused operand"},
      {{"A", ""}, "A ", "an empty name is no ledger"},
      {{"A", "--help", "--wrong"}, "A ", "", true},
      {{"--version", "--help"}, "", "", false, true},
      {{"--", "--help"}, "--help ", ""},
      // After "--" an option is a name: a fault later says so.
      {{"--", "--format", "REFUSED"},
       "--format ",
       "refused operand (after --, --format is a name, not an option)"},
      {{"A", "REFUSED"}, "A ", "refused operand"},
      {{"--", "-", "REFUSED"}, "- ", "refused operand"},
      // A value that begins with one "-" is a value ("-" a mark, "-1" a
      // number its taker judges); with "--", the next option or the end of
      // the options.
      {{"--format", "-", "--format=-"}, "--format=- --format=- ", ""},
      {{"--format", "-1"}, "--format=-1 ", ""},
      {{"--format", "--", "A"}, "", "--format needs a value before --"},
      {{"--format", "--help"},
       "",
       "--format needs a value, not the option --help that follows it (a value that begins "
       "with -- is written --format=--help)"},
      {{"--format", "--formats"},
       "",
       "--format needs a value, not the option --formats that follows it (a value that begins "
       "with -- is written --format=--formats)"},
      // Given twice: the same value is the same line, two values a fault.
      {{"--format", "csv", "--format=csv", "A"}, "--format=csv --format=csv A ", ""},
      {{"--format", "csv", "A", "--format=journal", "B"},
       "--format=csv A ",
       "--format given twice, as csv and as journal: give it once"},
      {{"--format=", "--format", "csv"},
       "--format= ",
       "--format given twice, as  and as csv: give it once"},
  };
  for (const Row& row : rows) {
    std::string trace;
    for (const char* argument : row.arguments) trace += std::string(argument) + "|";
    SCOPED_TRACE(trace);
    const Read read = ReadLine(row.arguments);
    EXPECT_EQ(read.taken, row.taken);
    EXPECT_EQ(read.line.fault, row.fault);
    EXPECT_EQ(read.line.help, row.help);
    EXPECT_EQ(read.line.version, row.version);
  }
}

TEST(CompanionFront, RepeatableOptionsAndAnOptionsFilesOnesMayBeGivenAgain) {
  const std::string_view flags[] = {"--all"};
  const std::string_view values[] = {"--format", "--skip-row"};
  const std::string_view repeatable[] = {"--skip-row"};
  struct Row {
    std::vector<const char*> arguments;
    int overridable;
    std::string taken;
    std::string fault;
  };
  const Row rows[] = {
      {{"--skip-row", "A=1", "--skip-row=A=2", "L"}, 0, "--skip-row=A=1 --skip-row=A=2 L ", ""},
      // The first two came from an options file: the command line wins.
      {{"--format=csv", "--all", "--format", "journal", "L"},
       2,
       "--format=csv --all= --format=journal L ",
       ""},
      {{"--format=csv", "--format", "journal", "--format=text"},
       1,
       "--format=csv --format=journal ",
       "--format given twice, as journal and as text: give it once"},
      // The file's last line gives no value: the command line's first
      // argument is not taken for it.
      {{"--format=csv", "--format=text", "--format", "journal"},
       2,
       "--format=csv ",
       "--format given twice in the options files, as csv and as text: give it once"},
      {{"--format", "--all", "L"}, 2, "", "--format needs a value on its line of the options file"},
      {{"--all", "--format", "journal", "L"},
       2,
       "--all= ",
       "--format needs a value on its line of the options file"},
      {{"--format=csv", "--format", "journal"},
       0,
       "--format=csv ",
       "--format given twice, as csv and as journal: give it once"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.taken + row.fault);
    std::string taken;
    const CommandLine line = ReadCommandLine(
        static_cast<int>(row.arguments.size()), row.arguments.data(), flags, values,
        [&taken](std::string_view name, std::string_view value) {
          taken += std::string(name) + "=" + std::string(value) + " ";
          return std::string();
        },
        [&taken](std::string_view operand) {
          taken += std::string(operand) + " ";
          return std::string();
        },
        repeatable, row.overridable);
    EXPECT_EQ(taken, row.taken);
    EXPECT_EQ(line.fault, row.fault);
  }
}

TEST(CompanionFront, ProgramTellsItsNameUsageHelpAndVersion) {
  const CompanionProgram program = {"tarvelonix-x", "usage: tarvelonix-x LEDGER\n", "Help.\n"};
  std::ostringstream out;
  CommandLine line;
  line.help = true;
  std::ostringstream err;
  EXPECT_EQ(TellHelpOrVersion(program, line, out, err), CompanionDone);
  EXPECT_EQ(out.str(), "usage: tarvelonix-x LEDGER\n\nHelp.\n");
  out.str("");
  line.help = false;
  line.version = true;
  EXPECT_EQ(TellHelpOrVersion(program, line, out, err), CompanionDone);
  EXPECT_EQ(out.str(), std::string("tarvelonix-x ") + TARVELONIX_VERSION + "\n");
  EXPECT_EQ(err.str(), "");
  out.setstate(std::ios::badbit);
  EXPECT_EQ(TellHelpOrVersion(program, line, out, err), CompanionFailed);
  EXPECT_EQ(err.str(), "tarvelonix-x: standard output: write failed\n");

  err.str("");
  EXPECT_EQ(TellWrongCommandLine(program, "no ledger named", err), CompanionUsage);
  EXPECT_EQ(err.str(), "tarvelonix-x: no ledger named\nusage: tarvelonix-x LEDGER\n");
}

// Every companion program, its output on a full disk: status 1 (or the worse
// verdict already reached) and the one message, never a silent status.
TEST(CompanionFront, EveryProgramTellsAnOutputThatCannotBeWritten) {
  testing::TempFolder folder;
  folder.WriteFile("H.LED", testing::CrLfLines(testing::HouseholdLedgerLines()));
  folder.WriteFile("S.LED", testing::CrLfLines(testing::HouseholdLedgerLines()));
  folder.WriteFile("S.LED.unsaved", testing::CrLfLines(testing::HouseholdLedgerLines()));
  folder.WriteFile("SHORT.LED", ".     ACCOUNT: H\r\n");
  folder.WriteFile("bank.csv", "Date,Description,Amount\n2024-03-01,Grocer,-12.50\n");
  struct Row {
    std::string program;
    std::string arguments;
    std::string output;  // where the standard output goes
    int status;
  };
  const Row rows[] = {
      {TARVELONIX_EXPORT_BINARY, "--help", ">/dev/full", 1},
      {TARVELONIX_EXPORT_BINARY, "--version", ">/dev/full", 1},
      {TARVELONIX_CHECK_BINARY, "--help", ">/dev/full", 1},
      {TARVELONIX_CHECK_BINARY, "--version", ">/dev/full", 1},
      {TARVELONIX_IMPORT_BINARY, "--help", ">/dev/full", 1},
      {TARVELONIX_IMPORT_BINARY, "--version", ">/dev/full", 1},
      {TARVELONIX_RECONCILE_BINARY, "--help", ">/dev/full", 1},
      {TARVELONIX_RECONCILE_BINARY, "--version", ">/dev/full", 1},
      // A sound ledger whose note is lost is no ledger that cannot be read.
      {TARVELONIX_CHECK_BINARY, "S.LED", ">/dev/full", 1},
      {TARVELONIX_CHECK_BINARY, "SHORT.LED", ">/dev/full", 2},
      // A standard output closed at the start is no place the text was
      // delivered to: each program says so and fails, as on a full disk.
      {TARVELONIX_EXPORT_BINARY, "H.LED", ">&-", 1},
      {TARVELONIX_CHECK_BINARY, "S.LED", ">&-", 1},
      {TARVELONIX_IMPORT_BINARY, "--continue H.LED bank.csv", ">&-", 1},
      {TARVELONIX_RECONCILE_BINARY, "H.LED bank.csv", ">&-", 1},
      {TARVELONIX_EXPORT_BINARY, "--version", ">&-", 1},
  };
  for (const Row& row : rows) {
    const std::string name = row.program.substr(row.program.rfind('/') + 1);
    SCOPED_TRACE(name + " " + row.arguments + " " + row.output);
    const testing::RunOutcome run = testing::RunCommand(
        {"sh", "-c", "exec '" + row.program + "' " + row.arguments + " " + row.output}, "",
        folder.Path());
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.errors, name + ": standard output: write failed\n");
  }
  // A sound ledger gives the check nothing to show: a closed output loses nothing.
  const testing::RunOutcome quiet = testing::RunCommand(
      {"sh", "-c", std::string("exec '") + TARVELONIX_CHECK_BINARY + "' H.LED >&-"}, "",
      folder.Path());
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.errors, "");
}

// A notice on the error output that cannot be written (a full disk, a
// file-size limit reached halfway) is never a run that ended as asked; a run
// with nothing to tell there loses nothing.
TEST(CompanionFront, EveryProgramFailsOnANoticeTheErrorOutputRefuses) {
  const bool prlimitWorks = testing::RunCommand({"prlimit", "--fsize"}, "", ".").status == 0;
  testing::TempFolder folder;
  folder.WriteFile("H.LED", testing::CrLfLines(testing::HouseholdLedgerLines()));
  // Each of the three rows is an entry the ledger has: each is told as left out.
  folder.WriteFile("had.csv",
                   "Date,Description,Amount\n1989-01-05,Shop,-45.50\n1989-01-09,Pay,1250.00\n"
                   "1989-01-12,Shop,-304.75\n");
  folder.WriteFile("new.csv", "Date,Description,Amount\n1989-02-01,Shop,-5.00\n");
  struct Row {
    const char* why;
    std::string command;
    int status;
    const char* outputStart;
  };
  const std::string import =
      std::string("exec '") + TARVELONIX_IMPORT_BINARY + "' --continue H.LED ";
  const Row rows[] = {
      {"every notice refused", import + "had.csv 2>/dev/full", 1, "OLD\n\n"},
      // 100 bytes take the first notice and part of the second.
      {"the notices cut by the file-size limit",
       "exec prlimit --fsize=100 sh -c \"" + import + "had.csv 2>errors.txt\"", 1, "OLD\n\n"},
      // The import always ends with its counts; a sound export tells nothing.
      {"the counts refused", import + "new.csv 2>/dev/full", 1, "OLD\n\n"},
      {"nothing to tell",
       std::string("exec '") + TARVELONIX_EXPORT_BINARY + "' --format answers H.LED 2>/dev/full", 0,
       "NEW\n\n"},
  };
  bool skipped = false;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    if (row.command.find("prlimit") != std::string::npos && !prlimitWorks) {
      skipped = true;
      continue;
    }
    const testing::RunOutcome run =
        testing::RunCommand({"sh", "-c", row.command}, "", folder.Path());
    EXPECT_EQ(run.status, row.status) << run.errors;
    EXPECT_EQ(run.output.substr(0, 5), row.outputStart);
  }
  if (skipped) GTEST_SKIP() << "prlimit is missing or may not change limits here";
}

// A program that only reads ledgers keeps no descriptor in reserve for a
// recovery copy it can never make: the export needs the ledger's alone, one
// at a time however many it reads, and the check one descriptor of the ledger
// too (it opens its bytes only once its reading is closed), beyond the
// standard three.
TEST(CompanionFront, ReadersNeedNoDescriptorBeyondTheLedgersTheyRead) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a sanitized program cannot run out of descriptors";
#endif
  if (testing::RunCommand({"prlimit", "--nofile"}, "", ".").status != 0) {
    GTEST_SKIP() << "prlimit is missing or may not change limits here";
  }
  testing::TempFolder folder;
  folder.WriteFile("H.LED", testing::CrLfLines(testing::HouseholdLedgerLines()));
  // A ledger that carries the household one on, for an export of both.
  std::vector<std::string> next = testing::HouseholdLedgerLines();
  next[4].replace(57, 10, "   1399.75");
  folder.WriteFile("N.LED", testing::CrLfLines(next));
  struct Row {
    std::string program;
    int limit;  // the standard three, and what the program opens
    std::string ledgers = "H.LED";
  };
  const Row rows[] = {{TARVELONIX_EXPORT_BINARY, 4},
                      {TARVELONIX_EXPORT_BINARY, 4, "H.LED N.LED"},
                      {TARVELONIX_CHECK_BINARY, 4}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program + " " + row.ledgers);
    // Every descriptor the test run inherited is closed first, so that the
    // limit counts the program's own.
    const testing::RunOutcome run = testing::RunCommand(
        {"bash", "-c",
         "for fd in $(seq 3 63); do eval \"exec $fd>&-\"; done; exec prlimit --nofile=" +
             std::to_string(row.limit) + " '" + row.program + "' " + row.ledgers},
        "", folder.Path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
  }
}

}  // namespace
}  // namespace tarvelonix
