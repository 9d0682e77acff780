// Message texts and the layout of the fatal-stop report.
#include "system/fatal_stop.h"

#include <algorithm>
#include <ostream>

namespace tarvelonix {

// Carries a failed read, write or open from where it happens to the text shown for it. FatalIoStop
// throws a FatalStop holding the error number, the statement and the unit name; WriteFatalMessage
// later takes that object, looks its number up through IoErrorText and sends the finished report
// to the error output.
std::string_view IoErrorText(IoErrorNumber number) {
  switch (number) {
    case SecondPointBeforeDigit:
      return "second decimal point before any digit in amount";
    case CharactersAfterNumber:
      return "unexpected characters after number in amount";
    case AmountOutOfRange:
      return "amount out of range";
    case UnknownStatusWord:
      return "status must be OLD or NEW";
    case InvalidRequest:
      return "invalid file name or request";
    case AccessDenied:
      return "access denied or file locked";
    case FileAlreadyExists:
      return "file already exists";
    case FileNotFound:
      return "file not found";
    case TooManyOpenFiles:
      return "too many open files";
    case WriteRefused:
      return "write refused by the system";
    case DiskFull:
      return "disk full";
    case ReadFailed:
      return "read failed";
    case EndOfFile:
      return "end of file encountered";
    // A number without a case of its own still gets a usable text, so a newly added one is
    // reported in these general words until it has a case.
    default:
      return "input or output failure";
  }
}

FatalStop::FatalStop(IoErrorNumber number, IoStatement statement, std::string_view unitName)
    : number_(number), statement_(statement) {
  // The length is settled first because the copy depends on it: a name longer than unitName_ is
  // cut, not refused.
  unitNameLength_ = std::min(unitName.size(), unitName_.size());
  std::copy_n(unitName.begin(), unitNameLength_, unitName_.begin());
}

void FatalIoStop(IoErrorNumber number, IoStatement statement, std::string_view unitName) {
  throw FatalStop(number, statement, unitName);
}

void WriteFatalMessage(std::ostream& errorOutput, const FatalStop& stop) {
  std::string_view statement = ": READ(";
  if (stop.Statement() == IoStatement::Write) statement = ": WRITE(";
  if (stop.Statement() == IoStatement::Open) statement = ": OPEN(";
  const int number = stop.Number();
  // Four decimal digits with leading zeros: 64 gives F0064. Anything above 9999 keeps only its
  // last four digits.
  const char digits[] = {
      'F', static_cast<char>('0' + number / 1000 % 10), static_cast<char>('0' + number / 100 % 10),
      static_cast<char>('0' + number / 10 % 10), static_cast<char>('0' + number % 10)};
  // Laid out whole and handed on in one piece: the error output is unbuffered,
  // and a message in pieces is a write for each.
  const std::string_view parts[] = {"\r\nrun-time error ",
                                    std::string_view(digits, sizeof digits),
                                    statement,
                                    stop.UnitName(),
                                    ")\r\n- ",
                                    IoErrorText(number),
                                    "\r\n"};
  std::array<char, 256> message;
  std::size_t length = 0;
  for (const std::string_view part : parts) {
    // With 250 characters laid out, a part of 10 gives only 6; later parts then give none. As
    // length never passes the array's size, the subtraction cannot wrap.
    const std::size_t taken = std::min(part.size(), message.size() - length);
    std::copy_n(part.data(), taken, message.data() + length);
    length += taken;
  }
  // The array is not initialised, so only the first `length` characters may be shown.
  errorOutput << std::string_view(message.data(), length);
  errorOutput.flush();
}

}  // namespace tarvelonix
