// The no-logic twin of the program: the floor its whole-process runs are
// measured against. It replays a script made by tarvelonix_twin_script: it
// reads the same answers from the standard input, shows the same console bytes
// with the same flushing (the output is handed on only when a read would
// wait), writes the same ledger with the same durability (a temporary file,
// fsync, rename, a sync of the folder), the same error output, and ends with
// the same status. It checks, computes and formats nothing.
//
// Usage: tarvelonix_twin SCRIPT < ANSWERS   (redirected standard input and output)
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "system/console.h"

namespace {

// The script is streamed through one fixed buffer, as large as the program's
// ledger write buffer, so the ledger goes out in as many writes as there.
std::array<char, 65536> scriptBuffer;
std::size_t scriptPos = 0;
std::size_t scriptLength = 0;
int scriptFd = -1;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "tarvelonix_twin: %s\n", what);
  std::exit(3);
}

bool Refill() {
  const ssize_t got = read(scriptFd, scriptBuffer.data(), scriptBuffer.size());
  if (got < 0) Fail("the script cannot be read");
  scriptPos = 0;
  scriptLength = static_cast<std::size_t>(got);
  return got > 0;
}

char NextScriptChar() {
  if (scriptPos == scriptLength && !Refill()) Fail("the script ends early");
  return scriptBuffer[scriptPos++];
}

// A line of the script that ends in a count: "reads N", or a text's length.
std::size_t ScriptCount() {
  std::size_t count = 0;
  for (char c = NextScriptChar(); c != '\n'; c = NextScriptChar()) {
    if (c >= '0' && c <= '9') count = count * 10 + static_cast<std::size_t>(c - '0');
  }
  return count;
}

// Hands the next text of the script, piece by piece, to `sink`.
template <typename Sink>
void StreamText(Sink sink) {
  std::size_t left = ScriptCount();
  while (left > 0) {
    if (scriptPos == scriptLength && !Refill()) Fail("the script ends early");
    const std::size_t piece = std::min(left, scriptLength - scriptPos);
    sink(scriptBuffer.data() + scriptPos, piece);
    scriptPos += piece;
    left -= piece;
  }
}

tarvelonix::StandardInputBuffer* answers = nullptr;
std::ostream* shown = nullptr;

void Show(const char* data, std::size_t size) {
  shown->rdbuf()->sputn(data, static_cast<std::streamsize>(size));
}

// One answer line: taken at once when it waits whole in the input's buffer,
// otherwise the output is handed on first and the line read as it comes.
void ReadAnswer() {
  const std::size_t end = answers->Waiting().find('\n');
  if (end != std::string_view::npos) {
    answers->Take(end + 1);
    return;
  }
  shown->flush();
  for (int c = 0; c != EOF && c != '\n';) c = answers->sbumpc();
}

void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written <= 0) Fail("the ledger cannot be written");
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

void WriteLedger(const std::string& name) {
  std::string temporary = name + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) Fail("no temporary file");
  StreamText([fd](const char* data, std::size_t size) { WriteAll(fd, data, size); });
  if (fsync(fd) != 0 || close(fd) != 0) Fail("the ledger cannot be synced");
  if (std::rename(temporary.c_str(), name.c_str()) != 0) Fail("the ledger cannot be renamed");
  const int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0 || fsync(folder) != 0 || close(folder) != 0) Fail("the folder cannot be synced");
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  if (argc != 2) Fail("usage: tarvelonix_twin SCRIPT < ANSWERS");
  scriptFd = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (scriptFd < 0) Fail("the script cannot be opened");

  tarvelonix::StandardStreams standard(std::cerr);
  answers = static_cast<tarvelonix::StandardInputBuffer*>(standard.Input().rdbuf());
  shown = &standard.Output();

  const std::size_t reads = ScriptCount();
  for (std::size_t i = 0; i < reads; ++i) {
    StreamText(Show);
    ReadAnswer();
  }
  std::string ledgerName;
  StreamText([&ledgerName](const char* data, std::size_t size) { ledgerName.append(data, size); });
  if (!ledgerName.empty()) {
    WriteLedger(ledgerName);
  } else {
    StreamText([](const char*, std::size_t) {});
  }
  StreamText([](const char* data, std::size_t size) {
    std::cerr.write(data, static_cast<std::streamsize>(size));
  });
  StreamText(Show);
  const auto status = static_cast<int>(ScriptCount());
  close(scriptFd);
  shown->flush();
  return status;
}
