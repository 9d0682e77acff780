// The I/O failure numbers and the fatal stop that ends a run with exit status 1.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <iosfwd>
#include <string_view>

namespace tarvelonix {

using IoErrorNumber = std::int32_t;

// The failures the run can meet; messages show them as F and four digits.
inline constexpr IoErrorNumber SecondPointBeforeDigit = 6102;
inline constexpr IoErrorNumber CharactersAfterNumber = 6103;
inline constexpr IoErrorNumber AmountOutOfRange = 6104;
inline constexpr IoErrorNumber UnknownStatusWord = 6304;
inline constexpr IoErrorNumber InvalidRequest = 6412;
inline constexpr IoErrorNumber AccessDenied = 6414;
inline constexpr IoErrorNumber FileAlreadyExists = 6415;
inline constexpr IoErrorNumber FileNotFound = 6416;
inline constexpr IoErrorNumber TooManyOpenFiles = 6417;
inline constexpr IoErrorNumber WriteRefused = 6421;
inline constexpr IoErrorNumber DiskFull = 6422;
inline constexpr IoErrorNumber ReadFailed = 6500;
inline constexpr IoErrorNumber EndOfFile = 6501;

enum class IoStatement { Read, Write, Open };

// Short plain words for each number, naming its cause.
std::string_view IoErrorText(IoErrorNumber number);

// Thrown by FatalIoStop and caught once, where the run ends.
class FatalStop : public std::exception {
 public:
  FatalStop(IoErrorNumber number, IoStatement statement, std::string_view unitName);

  IoErrorNumber Number() const { return number_; }
  IoStatement Statement() const { return statement_; }
  std::string_view UnitName() const { return {unitName_.data(), unitNameLength_}; }
  const char* what() const noexcept override { return "run-time error"; }

 private:
  IoErrorNumber number_;
  IoStatement statement_;
  std::array<char, 96> unitName_{};
  std::size_t unitNameLength_ = 0;
};

// Ends the run: the message goes to the error output where the stop is caught.
[[noreturn]] void FatalIoStop(IoErrorNumber number, IoStatement statement,
                              std::string_view unitName);

// The message of a fatal stop, exactly as the error output shows it.
void WriteFatalMessage(std::ostream& errorOutput, const FatalStop& stop);

}  // namespace tarvelonix
