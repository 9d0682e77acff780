// Shows that FormatAmount and ParseAmount give exactly what their former
// digit-string and strtold conversions gave: FormatAmount for every single-
// precision value, ParseAmount for every field shape the amount checks can
// hand it and for random fields; the typed amount's one-pass reading for
// every shape of a typed answer, and the amount column's for every shape of
// a column. The former conversions live here only, as
// the reference. Exits 1 on the first difference class found.
//
// Usage: tarvelonix_amount_check [THREADS]   (default 4)
#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "checks/amount_entry.h"
#include "checks/amount_field.h"
#include "text/amount_text.h"

namespace tarvelonix {
namespace {

// The digits the ledger writes of an amount at the most: a float keeps about seven.
constexpr int AmountSignificantDigits = 7;

// ---------------------------------------------------------------------------
// The reference: the conversions as they were before the exact-arithmetic paths.

struct DecimalDigits {
  char digits[20] = {};
  int count = 0;
  int exponent = 0;
};

DecimalDigits ReferenceExpand(double magnitude) {
  DecimalDigits expansion;
  if (magnitude == 0) {
    expansion.digits[0] = '0';
    expansion.count = 1;
    return expansion;
  }
  char text[40];
  const std::to_chars_result written =
      std::to_chars(text, text + sizeof text - 1, magnitude, std::chars_format::scientific, 15);
  *written.ptr = '\0';
  expansion.digits[0] = text[0];
  for (int i = 0; i < 15; ++i) expansion.digits[1 + i] = text[2 + i];
  expansion.count = 16;
  int exponent = 0;
  std::from_chars(text + 19, written.ptr, exponent);
  expansion.exponent = (text[18] == '-' ? -exponent : exponent) + 1;
  while (expansion.count > 1 && expansion.digits[expansion.count - 1] == '0') --expansion.count;
  return expansion;
}

AmountText ReferenceFormat(Amount value) {
  AmountText field;
  if (!std::isfinite(value)) {
    field.Assign("**********");
    return field;
  }
  const double wide = value;
  bool negative = std::signbit(wide) && wide != 0;
  DecimalDigits kept = ReferenceExpand(std::fabs(wide));
  if (kept.exponent < -2) {
    kept.count = 0;
    kept.exponent = -2;
    negative = false;
  } else {
    const int wanted = std::min(kept.exponent + AmountDecimals, AmountSignificantDigits);
    if (kept.count > wanted) {
      if (kept.digits[wanted] >= '5') {
        int position = wanted - 1;
        while (position >= 0 && kept.digits[position] == '9') kept.digits[position--] = '0';
        if (position >= 0) {
          ++kept.digits[position];
          kept.count = wanted;
        } else {
          kept.digits[0] = '1';
          for (int i = 1; i <= wanted; ++i) kept.digits[i] = '0';
          kept.count = wanted + 1;
          ++kept.exponent;
        }
      } else {
        kept.count = wanted;
        bool anyNonZero = false;
        for (int i = 0; i < kept.count; ++i) anyNonZero = anyNonZero || kept.digits[i] != '0';
        if (!anyNonZero) negative = false;
      }
    }
  }
  const auto digitAt = [&kept](int position) {
    return position >= 1 && position <= kept.count ? kept.digits[position - 1] : '0';
  };
  char text[32];
  int length = 0;
  if (negative) text[length++] = '-';
  for (int position = 1; position <= kept.exponent; ++position) {
    if (length >= 12) break;
    text[length++] = digitAt(position);
  }
  text[length++] = '.';
  text[length++] = digitAt(kept.exponent + 1);
  text[length++] = digitAt(kept.exponent + 2);
  if (length > AmountFieldWidth) {
    field.Assign("**********");
    return field;
  }
  field.SetBlank();
  std::copy_n(text, length, field.chars.begin() + (AmountFieldWidth - length));
  return field;
}

ParsedAmount ReferenceParse(std::string_view field) {
  field = field.substr(0, AmountFieldWidth);
  char collected[AmountFieldWidth];
  std::size_t count = 0;
  for (const char c : field) {
    if (c == ' ' || c == '\t') continue;
    if (c == '0' && count == 0) continue;
    if (c == '\r' || c == '\n' || c == ',') break;
    collected[count++] = c;
  }
  std::size_t at = 0;
  bool negative = false;
  if (at < count && (collected[at] == '+' || collected[at] == '-')) {
    negative = collected[at] == '-';
    ++at;
  }
  char number[AmountFieldWidth + 2];
  std::size_t numberLength = 0;
  int digitCount = 0;
  bool pointSeen = false;
  bool anyNonZero = false;
  while (at < count) {
    const char c = collected[at];
    if (IsDigit(c)) {
      number[numberLength++] = c;
      ++digitCount;
      anyNonZero = anyNonZero || c != '0';
    } else if (c == '.' && !pointSeen) {
      number[numberLength++] = c;
      pointSeen = true;
    } else if (c == '.') {
      if (digitCount == 0) return {0, AmountFault::SecondPointBeforeDigit};
      break;
    } else {
      break;
    }
    ++at;
  }
  long exponent = 0;
  if (at < count) {
    const char c = collected[at];
    const bool letter = c == 'E' || c == 'e' || c == 'D' || c == 'd';
    if (letter || c == '+' || c == '-') {
      ++at;
      bool exponentNegative = c == '-';
      if (letter && at < count && (collected[at] == '+' || collected[at] == '-')) {
        exponentNegative = collected[at] == '-';
        ++at;
      }
      int exponentDigits = 0;
      while (at < count && IsDigit(collected[at])) {
        if (exponent < 100000) exponent = exponent * 10 + (collected[at] - '0');
        ++exponentDigits;
        ++at;
      }
      if (exponentDigits == 0) return {0, AmountFault::CharactersAfterNumber};
      if (exponentNegative) exponent = -exponent;
    }
  }
  if (at < count) return {0, AmountFault::CharactersAfterNumber};
  if (digitCount == 0 || !anyNonZero) return {0, AmountFault::None};
  if (!pointSeen) exponent -= AmountDecimals;
  char decimal[48];
  char* end = std::copy_n(number, numberLength, decimal);
  *end++ = 'e';
  end = std::to_chars(end, decimal + sizeof decimal - 1, exponent).ptr;
  *end = '\0';
  const long double wide = std::strtold(decimal, nullptr);
  const auto narrow = static_cast<double>(wide);
  if (!(std::fabs(narrow) <= 3.4028235e38)) return {0, AmountFault::OutOfRange};
  auto result = static_cast<Amount>(narrow);
  if (negative) result = -result;
  return {result, AmountFault::None};
}

// ---------------------------------------------------------------------------
// Comparison, shared by the worker threads.

struct Findings {
  std::atomic<std::uint64_t> compared{0};
  std::atomic<std::uint64_t> differences{0};
  std::mutex reportLock;
  int reported = 0;

  void Report(const std::string& line) {
    differences.fetch_add(1, std::memory_order_relaxed);
    const std::lock_guard<std::mutex> hold(reportLock);
    if (reported++ < 20) std::printf("  DIFFERENCE %s\n", line.c_str());
  }
};

bool SameParse(const ParsedAmount& a, const ParsedAmount& b) {
  return a.fault == b.fault &&
         std::bit_cast<std::uint32_t>(a.value) == std::bit_cast<std::uint32_t>(b.value);
}

void CompareParse(std::string_view field, Findings& findings, std::uint64_t& compared) {
  const ParsedAmount now = ParseAmount(field);
  const ParsedAmount before = ReferenceParse(field);
  ++compared;
  if (!SameParse(now, before)) {
    char line[160];
    std::snprintf(line, sizeof line, "ParseAmount(\"%.*s\"): %.9g/%d, reference %.9g/%d",
                  static_cast<int>(field.size()), field.data(), static_cast<double>(now.value),
                  static_cast<int>(now.fault), static_cast<double>(before.value),
                  static_cast<int>(before.fault));
    findings.Report(line);
  }
}

// Runs work(first, last) over [0, total) split among the threads.
template <typename Work>
void Split(std::uint64_t total, unsigned threads, Work work) {
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    const std::uint64_t first = total * t / threads;
    const std::uint64_t last = total * (t + 1) / threads;
    workers.emplace_back([=] { work(first, last); });
  }
  for (std::thread& worker : workers) worker.join();
}

bool Finish(const char* what, Findings& findings) {
  const std::uint64_t differences = findings.differences.load();
  std::printf("%s: %llu compared, %llu different\n", what,
              static_cast<unsigned long long>(findings.compared.load()),
              static_cast<unsigned long long>(differences));
  std::fflush(stdout);
  return differences == 0;
}

// Every one of the 2^32 bit patterns: every float, both zeros, every NaN.
bool CheckEveryFloat(unsigned threads) {
  Findings findings;
  Split(std::uint64_t{1} << 32, threads, [&findings](std::uint64_t first, std::uint64_t last) {
    std::uint64_t compared = 0;
    for (std::uint64_t bits = first; bits < last; ++bits) {
      const auto value = std::bit_cast<Amount>(static_cast<std::uint32_t>(bits));
      const AmountText now = FormatAmount(value);
      const AmountText before = ReferenceFormat(value);
      ++compared;
      if (now.chars != before.chars) {
        char line[96];
        std::snprintf(line, sizeof line,
                      "FormatAmount(%.9g, bits %08llx): \"%.10s\", reference \"%.10s\"",
                      static_cast<double>(value), static_cast<unsigned long long>(bits),
                      now.chars.data(), before.chars.data());
        findings.Report(line);
      }
    }
    findings.compared += compared;
  });
  return Finish("FormatAmount, every float", findings);
}

// Every shape the amount checks hand on: each of the ten positions a digit, a
// point or a blank (3^10 shapes). The field check keeps the digits, points and
// blanks of a ledger column; the entry check the digits and points of a typed
// answer, cut to nine, with blanks after them. Each shape is filled with all
// nines, all ones, and random digits.
bool CheckEveryShape(unsigned threads, unsigned fillsPerShape) {
  constexpr std::uint64_t Shapes = 59049;  // 3^10
  Findings findings;
  Split(Shapes, threads, [&findings, fillsPerShape](std::uint64_t first, std::uint64_t last) {
    std::mt19937_64 random(first * 7919 + 1);
    std::uint64_t compared = 0;
    char field[AmountFieldWidth];
    for (std::uint64_t shape = first; shape < last; ++shape) {
      for (unsigned fill = 0; fill < fillsPerShape + 2; ++fill) {
        std::uint64_t rest = shape;
        for (char& c : field) {
          const auto kind = rest % 3;
          rest /= 3;
          if (kind == 0) {
            c = fill == 0 ? '9' : fill == 1 ? '1' : static_cast<char>('0' + random() % 10);
          } else {
            c = kind == 1 ? '.' : ' ';
          }
        }
        CompareParse(std::string_view(field, sizeof field), findings, compared);
      }
    }
    findings.compared += compared;
  });
  return Finish("ParseAmount, every digit/point/blank shape", findings);
}

// Every text FormatAmount writes for a value that fits and is not negative:
// the columns of every ledger the program writes.
bool CheckEveryWrittenText(unsigned threads) {
  // The cents 0 to 9999999.99 as FormatAmount lays them out: every cent below
  // 100000, every tenth to 1000000, every whole number to 9999999.
  constexpr std::uint64_t Cents = 10000000;
  constexpr std::uint64_t Tenths = 9000000;
  constexpr std::uint64_t Wholes = 9000000;
  Findings findings;
  Split(Cents + Tenths + Wholes, threads, [&findings](std::uint64_t first, std::uint64_t last) {
    std::uint64_t compared = 0;
    char text[16];
    for (std::uint64_t i = first; i < last; ++i) {
      std::uint64_t cents = i;
      if (i >= Cents + Tenths) {
        cents = (1000000 + (i - Cents - Tenths)) * 100;
      } else if (i >= Cents) {
        cents = (1000000 + (i - Cents)) * 10;
      }
      std::memset(text, ' ', AmountFieldWidth);
      char digits[16];
      const int n = cents >= 100 ? std::snprintf(digits, sizeof digits, "%llu.%02llu",
                                                 static_cast<unsigned long long>(cents / 100),
                                                 static_cast<unsigned long long>(cents % 100))
                                 : std::snprintf(digits, sizeof digits, ".%02llu",
                                                 static_cast<unsigned long long>(cents));
      std::memcpy(text + AmountFieldWidth - n, digits, static_cast<std::size_t>(n));
      CompareParse(std::string_view(text, AmountFieldWidth), findings, compared);
    }
    findings.compared += compared;
  });
  return Finish("ParseAmount, every text the ledger writes", findings);
}

// Every number of up to eight digits without a point, its last two digits the
// cents: a ledger column whose point was removed, or a typed amount of nine
// digits whose point the entry check cut off (same digits over a hundred).
bool CheckEveryTypedNumber(unsigned threads) {
  constexpr std::uint64_t Numbers = 100000000;
  Findings findings;
  Split(Numbers, threads, [&findings](std::uint64_t first, std::uint64_t last) {
    std::uint64_t compared = 0;
    char field[AmountFieldWidth];
    for (std::uint64_t number = first; number < last; ++number) {
      std::memset(field, ' ', sizeof field);
      const auto written = std::to_chars(field, field + sizeof field, number);
      (void)written;
      CompareParse(std::string_view(field, sizeof field), findings, compared);
    }
    findings.compared += compared;
  });
  return Finish("ParseAmount, every number of up to eight digits without a point", findings);
}

// Random fields over what a field can hold at all: digits most often, then
// points and blanks, signs, exponent letters, commas, line ends and any byte.
bool CheckRandomFields(unsigned threads, std::uint64_t total) {
  Findings findings;
  Split(total, threads, [&findings](std::uint64_t first, std::uint64_t last) {
    std::mt19937_64 random(first + 12345);
    std::uint64_t compared = 0;
    constexpr std::string_view Mixed = "0123456789012345678901234567890123456789....    +-EeDd,\t";
    char field[AmountFieldWidth];
    for (std::uint64_t i = first; i < last; ++i) {
      for (char& c : field) {
        const std::uint64_t pick = random() % 64;
        c = pick < Mixed.size() ? Mixed[pick] : static_cast<char>(random() % 256);
      }
      CompareParse(std::string_view(field, sizeof field), findings, compared);
    }
    findings.compared += compared;
  });
  return Finish("ParseAmount, random fields", findings);
}

// The typed amount as it was taken before its one-pass reading: the field
// cleaned into a copy, nine characters of it copied again with blanks after
// them, and that converted.
std::optional<Amount> ReferenceTypedAmount(const InputField& inputField) {
  if (inputField[0] == ' ') return std::nullopt;
  InputField cleanedText;
  cleanedText.SetBlank();
  bool pointSeen = false;
  for (std::size_t i = 0; i < inputField.Length; ++i) {
    const char c = inputField[i];
    if (IsDigit(c)) {
      cleanedText[i] = c;
    } else if (c == '.') {
      cleanedText[i] = '.';
      pointSeen = true;
    } else if (c == ' ' && !pointSeen) {
      cleanedText[i] = '.';
      break;
    }
  }
  const TextField<InputFieldWidth + 1> scratchRecord(
      cleanedText.View().substr(0, ConvertedAmountWidth));
  const ParsedAmount parsed = ParseAmount(scratchRecord.View().substr(0, 10));
  if (parsed.fault == AmountFault::None && FitsAmountField(parsed.value)) return parsed.value;
  return std::nullopt;
}

// An amount column as it was read before its one-pass reading: its
// characters tested, the column copied with a blank after it, and that
// converted.
std::optional<Amount> ReferenceAmountColumn(const AmountText& field) {
  if (RefusedCharacterIndex(field) < field.Length) return std::nullopt;
  const TextField<AmountFieldWidth + 1> scratchRecord(field.View());
  const ParsedAmount parsed = ParseAmount(scratchRecord.View().substr(0, 10));
  if (parsed.fault != AmountFault::None || !FitsAmountField(parsed.value)) return std::nullopt;
  return parsed.value;
}

bool SameValue(const std::optional<Amount>& a, const std::optional<Amount>& b) {
  return a.has_value() == b.has_value() &&
         (!a || std::bit_cast<std::uint32_t>(*a) == std::bit_cast<std::uint32_t>(*b));
}

// Every shape of an amount column: each of the ten positions a digit, a
// point, a blank or another character (4^10 shapes), each shape filled with
// all nines, all ones, and random digits and other characters.
bool CheckEveryColumnShape(unsigned threads, unsigned fillsPerShape) {
  constexpr std::uint64_t Shapes = std::uint64_t{1} << 20;  // 4^10
  Findings findings;
  Split(Shapes, threads, [&findings, fillsPerShape](std::uint64_t first, std::uint64_t last) {
    std::mt19937_64 random(first * 7727 + 5);
    constexpr std::string_view Others = "-+,$Xe\t\x1a";
    std::uint64_t compared = 0;
    AmountText field;
    for (std::uint64_t shape = first; shape < last; ++shape) {
      for (unsigned fill = 0; fill < fillsPerShape + 2; ++fill) {
        std::uint64_t rest = shape;
        for (char& c : field.chars) {
          const auto kind = rest % 4;
          rest /= 4;
          if (kind == 0) {
            c = fill == 0 ? '9' : fill == 1 ? '1' : static_cast<char>('0' + random() % 10);
          } else if (kind == 3) {
            c = Others[random() % Others.size()];
          } else {
            c = kind == 1 ? '.' : ' ';
          }
        }
        const std::optional<Amount> now = ConvertAmountField(field);
        const std::optional<Amount> before = ReferenceAmountColumn(field);
        ++compared;
        if (!SameValue(now, before)) {
          char line[128];
          std::snprintf(
              line, sizeof line, "ConvertAmountField(\"%.10s\"): %s%.9g, reference %s%.9g",
              field.chars.data(), now ? "" : "none ", static_cast<double>(now.value_or(0)),
              before ? "" : "none ", static_cast<double>(before.value_or(0)));
          findings.Report(line);
        }
      }
    }
    findings.compared += compared;
  });
  return Finish("ConvertAmountField, every digit/point/blank/other shape", findings);
}

// Every shape of a typed answer: each of the ten positions a digit, a point,
// a blank or another character (4^10 shapes), each shape filled with all
// nines, all ones, and random digits and other characters.
bool CheckEveryTypedShape(unsigned threads, unsigned fillsPerShape) {
  constexpr std::uint64_t Shapes = std::uint64_t{1} << 20;  // 4^10
  Findings findings;
  Split(Shapes, threads, [&findings, fillsPerShape](std::uint64_t first, std::uint64_t last) {
    std::mt19937_64 random(first * 104729 + 3);
    constexpr std::string_view Others = "-+,$Xe\t\xc3";
    std::uint64_t compared = 0;
    InputField field;
    for (std::uint64_t shape = first; shape < last; ++shape) {
      for (unsigned fill = 0; fill < fillsPerShape + 2; ++fill) {
        std::uint64_t rest = shape;
        for (char& c : field.chars) {
          const auto kind = rest % 4;
          rest /= 4;
          if (kind == 0) {
            c = fill == 0 ? '9' : fill == 1 ? '1' : static_cast<char>('0' + random() % 10);
          } else if (kind == 3) {
            c = Others[random() % Others.size()];
          } else {
            c = kind == 1 ? '.' : ' ';
          }
        }
        const ConvertedAnswer converted = ConvertTypedAmount(field);
        const std::optional<Amount> now = converted.refusal == AmountRefusal::None
                                              ? std::optional<Amount>(converted.value)
                                              : std::nullopt;
        const std::optional<Amount> before = ReferenceTypedAmount(field);
        ++compared;
        if (!SameValue(now, before)) {
          char line[128];
          std::snprintf(
              line, sizeof line, "ConvertTypedAmount(\"%.10s\"): %s%.9g, reference %s%.9g",
              field.chars.data(), now ? "" : "none ", static_cast<double>(now.value_or(0)),
              before ? "" : "none ", static_cast<double>(before.value_or(0)));
          findings.Report(line);
        }
      }
    }
    findings.compared += compared;
  });
  return Finish("ConvertTypedAmount, every digit/point/blank/other shape", findings);
}

}  // namespace
}  // namespace tarvelonix

int main(int argc, char** argv) {
  unsigned threads = 4;
  if (argc > 1) threads = static_cast<unsigned>(std::max(1, std::atoi(argv[1])));
  using namespace tarvelonix;
  bool same = true;
  same = CheckEveryShape(threads, 200) && same;
  same = CheckEveryTypedShape(threads, 30) && same;
  same = CheckEveryColumnShape(threads, 30) && same;
  same = CheckEveryWrittenText(threads) && same;
  same = CheckEveryTypedNumber(threads) && same;
  same = CheckRandomFields(threads, 100000000) && same;
  same = CheckEveryFloat(threads) && same;
  std::printf(same ? "amount check: identical to the reference\n"
                   : "amount check: DIFFERENT from the reference\n");
  return same ? 0 : 1;
}
