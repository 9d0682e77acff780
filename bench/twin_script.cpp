// Records what one scripted run of the program shows and writes, for the
// no-logic twin (bench/twin.cpp) to replay: the console output between any two
// reads, the error output, the ledger file and the exit status. Runs the real
// dialogue in the current folder on the answers given as standard input.
//
// Usage: tarvelonix_twin_script SCRIPT [LEDGER]   (LEDGER: the file the run writes)
//
// The script, each text preceded by its length in a line of its own, in the
// order the twin needs them:
//   reads N, then the N chunks of console output shown before each read;
//   the ledger's name and text (the name empty when the run writes none);
//   the error output; the console output after the last read; the exit status.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dialogue/ledger_dialogue.h"

namespace tarvelonix {
namespace {

// The answers one line at a time: each time the console wants another line,
// what it has shown since the last one is a chunk of its own.
class AnswerAtATime : public std::streambuf {
 public:
  AnswerAtATime(std::string answers, const std::ostringstream& shown)
      : answers_(std::move(answers)), shown_(shown) {}

  std::vector<std::size_t> readAt;  // the length of the output at each read

 protected:
  int_type underflow() override {
    readAt.push_back(shown_.str().size());
    if (next_ >= answers_.size()) return traits_type::eof();
    std::size_t end = answers_.find('\n', next_);
    end = end == std::string::npos ? answers_.size() : end + 1;
    char* base = answers_.data();
    setg(base + next_, base + next_, base + end);
    next_ = end;
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::string answers_;
  const std::ostringstream& shown_;
  std::size_t next_ = 0;
};

void PutText(std::ostream& script, std::string_view text) { script << text.size() << '\n' << text; }

}  // namespace
}  // namespace tarvelonix

int main(int argc, char** argv) {
  using namespace tarvelonix;
  if (argc < 2) {
    std::cerr << "usage: tarvelonix_twin_script SCRIPT [LEDGER] < ANSWERS\n";
    return 2;
  }
  std::string answers((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  std::ostringstream shown;
  std::ostringstream errors;
  AnswerAtATime typed(std::move(answers), shown);
  std::istream input(&typed);
  int status = 0;
  {
    const auto ledger = std::make_unique<Ledger>();
    Console console(input, shown, false);
    const auto files = std::make_unique<FileUnits>(console, errors, CommandArguments());
    status = RunLedgerProgram(console, *files, *ledger, errors);
  }

  std::ofstream script(argv[1], std::ios::binary);
  const std::string output = shown.str();
  script << "reads " << typed.readAt.size() << '\n';
  std::size_t from = 0;
  for (const std::size_t at : typed.readAt) {
    PutText(script, std::string_view(output).substr(from, at - from));
    from = at;
  }
  std::string ledgerText;
  if (argc > 2) {
    std::ifstream ledgerFile(argv[2], std::ios::binary);
    ledgerText.assign(std::istreambuf_iterator<char>(ledgerFile), std::istreambuf_iterator<char>());
  }
  PutText(script, argc > 2 ? argv[2] : "");
  PutText(script, ledgerText);
  PutText(script, errors.str());
  PutText(script, std::string_view(output).substr(from));
  script << status << '\n';
  return script.good() ? 0 : 1;
}
