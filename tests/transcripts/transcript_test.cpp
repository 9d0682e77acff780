// End-to-end transcripts: the typed answers, the console output, the error
// output, the exit status and every ledger file, kept together in one file per
// session and compared byte for byte against the built program.
//
// Sections of a .transcript file, each introduced by a line "--- NAME":
//   arguments        one command-line argument per line
//   before FILE      a file present before the run (lines end in CR LF)
//   typed            the answers, one per line, each sent with CR LF
//   console          the expected standard output
//   errors           the expected error output
//   file FILE        the expected content of FILE after the run
//   status           the expected exit status
// In console, errors, before and file sections every line ends with "|", so
// trailing blanks stay visible; the "|" stands for CR LF. A line "|\" ends
// the section's text there without a line end. In those sections {VERSION}
// stands for the version the build gives (project() in CMakeLists.txt).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "support/scripted_run.h"
#include "support/temp_folder.h"

namespace tarvelonix::testing {
namespace {

struct Transcript {
  std::vector<std::string> arguments;
  std::vector<std::string> typed;
  std::map<std::string, std::string> before;
  std::map<std::string, std::string> files;
  std::string console;
  std::string errors;
  int status = 0;
};

std::string WithVersion(std::string line) {
  constexpr std::string_view Placeholder = "{VERSION}";
  for (std::size_t at = line.find(Placeholder); at != std::string::npos;
       at = line.find(Placeholder, at)) {
    line.replace(at, Placeholder.size(), TARVELONIX_VERSION);
  }
  return line;
}

std::string Decode(std::string line, const std::string& where) {
  line = WithVersion(std::move(line));
  if (line.size() >= 2 && line.compare(line.size() - 2, 2, "|\\") == 0) {
    return line.substr(0, line.size() - 2);
  }
  if (line.empty() || line.back() != '|') {
    ADD_FAILURE() << where << ": line without its closing |: " << line;
    return line + "\r\n";
  }
  return line.substr(0, line.size() - 1) + "\r\n";
}

Transcript Load(const std::filesystem::path& path) {
  std::ifstream in(path);
  Transcript transcript;
  std::string section;
  std::string line;
  std::string* text = nullptr;
  while (std::getline(in, line)) {
    if (line.rfind("--- ", 0) == 0) {
      section = line.substr(4);
      text = nullptr;
      if (section == "console") text = &transcript.console;
      if (section == "errors") text = &transcript.errors;
      if (section.rfind("before ", 0) == 0) text = &transcript.before[section.substr(7)];
      if (section.rfind("file ", 0) == 0) text = &transcript.files[section.substr(5)];
      continue;
    }
    if (section.empty() || line.rfind("#", 0) == 0) continue;
    if (text != nullptr) {
      *text += Decode(line, path.filename().string());
    } else if (section == "typed") {
      transcript.typed.push_back(line);
    } else if (section == "arguments") {
      transcript.arguments.push_back(line);
    } else if (section == "status") {
      transcript.status = std::stoi(line);
    }
  }
  return transcript;
}

std::vector<std::filesystem::path> TranscriptFiles() {
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::directory_iterator(TARVELONIX_TRANSCRIPTS)) {
    if (entry.path().extension() == ".transcript") paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

class TranscriptTest : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(TranscriptTest, BuiltProgramMatchesByteForByte) {
  const Transcript transcript = Load(GetParam());
  TempFolder folder(false);
  for (const auto& [name, bytes] : transcript.before) folder.WriteFile(name, bytes);

  const RunOutcome outcome =
      RunProgram(Typed(transcript.typed), folder.Path(), transcript.arguments);

  EXPECT_EQ(outcome.status, transcript.status);
  EXPECT_EQ(outcome.output, transcript.console);
  EXPECT_EQ(outcome.errors, transcript.errors);
  for (const auto& [name, bytes] : transcript.files) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(folder.Exists(name));
    EXPECT_EQ(folder.ReadFile(name), bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(Sessions, TranscriptTest, ::testing::ValuesIn(TranscriptFiles()),
                         [](const auto& param) {
                           std::string name = param.param.stem().string();
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace tarvelonix::testing
