// ReadStatementFile: the bank file opened, then its rows as its bytes arrive.
#include "bank/statement_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <ostream>
#include <string>

#include "system/descriptor.h"
#include "text/ledger_format.h"

namespace tarvelonix {

namespace {

// The buffers a bank file's bytes and text pass through, one pair for the
// run. Made at the first reading rather than kept beside the rows: their
// tables of methods would put the whole of that zero storage in the binary.
struct BankStream {
  BankFileBytes bytes;
  BankText text;
};

BankStream& TheBankStream() {
  static BankStream stream;
  return stream;
}

}  // namespace

int ReadStatementFile(const CompanionProgram& program, const SystemCalls& calls,
                      std::string_view name, const BankOptions& options, StatementFile& file,
                      std::ostream& err) {
  const std::string path(name);
  const auto failed = [&](const BankFileRead& read) {
    Tell(err, program) << name << ": " << read.reason << '\n';
    return read.failedPartWay ? CompanionFailed : CompanionRefused;
  };
  BankStream& stream = TheBankStream();
  file.bytes = &stream.bytes;
  const BankFileRead opened = stream.bytes.Open(calls, path.c_str());
  if (opened.failed) return failed(opened);
  stream.text.Begin(stream.bytes, options.encoding);
  const std::int32_t faults = file.statement.Read(stream.text, name, options, file.table, err);
  stream.bytes.Close();
  if (stream.bytes.Failure().failed) return failed(stream.bytes.Failure());
  return faults > 0 ? CompanionRefused : CompanionDone;
}

bool LooksLikeLedger(std::string_view bytes) {
  const std::size_t label = HeaderLabelColumn - 1;
  return !bytes.empty() && bytes[0] == LineMark &&
         bytes.substr(label, AccountLabel.size()) == AccountLabel;
}

namespace {

// The first bytes of the regular file at `name`, as many as `room` holds;
// nothing for a pipe, a FIFO, `-` or a file that cannot be read.
std::string_view FirstBytesOfFile(const SystemCalls& calls, std::string_view name,
                                  std::array<char, 256>& room) {
  if (name == "-") return {};
  const std::string path(name);
  // Looked at by name first: even opening a FIFO would let its writer go on
  // and then find no reader once this look closes it.
  struct stat named {};
  if (calls.stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return {};
  const Descriptor fd(calls, Retrying([&] {
                        return calls.open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
                      }));
  struct stat status {};
  if (!fd.IsOpen() || calls.fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return {};
  }
  const ssize_t got = Retrying([&] { return calls.read(fd.Get(), room.data(), room.size()); });
  return {room.data(), got > 0 ? static_cast<std::size_t>(got) : 0};
}

}  // namespace

bool FileLooksLikeLedger(const SystemCalls& calls, std::string_view name) {
  std::array<char, 256> room{};
  return LooksLikeLedger(FirstBytesOfFile(calls, name, room));
}

bool FileLooksLikeBankFile(const SystemCalls& calls, std::string_view name, char delimiter) {
  std::array<char, 256> room{};
  const std::string_view first = FirstBytesOfFile(calls, name, room);
  return !LooksLikeLedger(first) &&
         first.substr(0, first.find('\n')).find(delimiter) != std::string_view::npos;
}

}  // namespace tarvelonix
