// ReadBankAmount, the typed answer for an amount, and the value it is held at.
#include "bank/bank_amount.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>

namespace tarvelonix {

namespace {

constexpr std::string_view NoBreakSpace = "\xC2\xA0";
constexpr std::string_view NarrowNoBreakSpace = "\xE2\x80\xAF";
// The typographic minus some exports write in place of the hyphen.
constexpr std::string_view MinusSign = "\xE2\x88\x92";

bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}
bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Blanks, tabs and the two no-break spaces around the text taken off.
std::string_view TrimSpace(std::string_view text) {
  for (;;) {
    if (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
      text.remove_prefix(1);
    } else if (StartsWith(text, NoBreakSpace)) {
      text.remove_prefix(NoBreakSpace.size());
    } else if (StartsWith(text, NarrowNoBreakSpace)) {
      text.remove_prefix(NarrowNoBreakSpace.size());
    } else {
      break;
    }
  }
  for (;;) {
    if (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
      text.remove_suffix(1);
    } else if (EndsWith(text, NoBreakSpace)) {
      text.remove_suffix(NoBreakSpace.size());
    } else if (EndsWith(text, NarrowNoBreakSpace)) {
      text.remove_suffix(NarrowNoBreakSpace.size());
    } else {
      break;
    }
  }
  return text;
}

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLetter(char c) { return IsUpper(c) || (c >= 'a' && c <= 'z'); }

// The currency signs written beside amounts, in UTF-8.
constexpr std::string_view CurrencySigns[] = {"$",
                                              "\xE2\x82\xAC",
                                              "\xC2\xA3",
                                              "\xC2\xA5",
                                              "\xE2\x82\xB9",
                                              "\xE2\x82\xA9",
                                              "\xE2\x82\xBD",
                                              "\xE2\x82\xBA",
                                              "\xE2\x82\xAA",
                                              "\xE2\x82\xB1"};

// The bytes of a currency at the start of `text`: a sign, up to three
// capitals before a dollar sign (US$, C$), or an ISO code of three capitals
// not followed by a letter; 0 when none.
std::size_t CurrencyAtStart(std::string_view text) {
  for (const std::string_view sign : CurrencySigns) {
    if (StartsWith(text, sign)) return sign.size();
  }
  std::size_t capitals = 0;
  while (capitals < text.size() && capitals < 3 && IsUpper(text[capitals])) ++capitals;
  if (capitals > 0 && capitals < text.size() && text[capitals] == '$') return capitals + 1;
  if (capitals == 3 && (text.size() == 3 || !IsLetter(text[3]))) return 3;
  return 0;
}

// The same at the end of `text`.
std::size_t CurrencyAtEnd(std::string_view text) {
  for (const std::string_view sign : CurrencySigns) {
    if (EndsWith(text, sign)) return sign.size();
  }
  const std::size_t n = text.size();
  if (n >= 3 && IsUpper(text[n - 1]) && IsUpper(text[n - 2]) && IsUpper(text[n - 3]) &&
      (n == 3 || !IsLetter(text[n - 4]))) {
    return 3;
  }
  return 0;
}

// "CR" or "DR" ending the text (any letter case), apart from a word.
char CreditDebitSuffix(std::string_view text) {
  const std::size_t n = text.size();
  if (n < 2 || (n > 2 && IsLetter(text[n - 3]))) return 0;
  const char first = static_cast<char>(text[n - 2] | 0x20);
  if ((text[n - 1] | 0x20) != 'r' || (first != 'c' && first != 'd')) return 0;
  return first == 'd' ? '-' : '+';
}

// The number without its signs and currency, or why the text is no amount.
struct Peeled {
  std::string_view number;
  bool negative = false;
  int signs = 0;
  std::string_view currency;
  std::string_view fault;
};

Peeled PeelSignsAndCurrency(std::string_view text) {
  Peeled peeled;
  const auto sign = [&peeled](bool negative) {
    ++peeled.signs;
    peeled.negative = negative;
  };
  const auto currency = [&peeled](std::string_view found) {
    if (!peeled.currency.empty()) peeled.fault = "two currencies in one amount";
    peeled.currency = found;
  };
  // Accounting parentheses: (19.47), ($19.47).
  if (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
    sign(true);
    text = TrimSpace(text.substr(1, text.size() - 2));
  }
  for (int piece = 0; piece < 3 && !text.empty(); ++piece) {
    if (text.front() == '-' || text.front() == '+') {
      sign(text.front() == '-');
      text = TrimSpace(text.substr(1));
    } else if (StartsWith(text, MinusSign)) {
      sign(true);
      text = TrimSpace(text.substr(MinusSign.size()));
    } else if (const std::size_t length = CurrencyAtStart(text); length > 0) {
      currency(text.substr(0, length));
      text = TrimSpace(text.substr(length));
    } else {
      break;
    }
  }
  for (int piece = 0; piece < 3 && !text.empty(); ++piece) {
    if (const char suffix = CreditDebitSuffix(text); suffix != 0) {
      sign(suffix == '-');
      text = TrimSpace(text.substr(0, text.size() - 2));
    } else if (text.back() == '-' || text.back() == '+') {
      sign(text.back() == '-');
      text = TrimSpace(text.substr(0, text.size() - 1));
    } else if (EndsWith(text, MinusSign)) {
      sign(true);
      text = TrimSpace(text.substr(0, text.size() - MinusSign.size()));
    } else if (const std::size_t length = CurrencyAtEnd(text); length > 0) {
      currency(text.substr(text.size() - length));
      text = TrimSpace(text.substr(0, text.size() - length));
    } else {
      break;
    }
  }
  if (peeled.signs > 1 && peeled.fault.empty()) peeled.fault = "an amount of more than one sign";
  peeled.number = text;
  return peeled;
}

// The grouping mark at the start of `text`, in bytes, or 0.
std::size_t GroupMarkAt(std::string_view text, bool decimalComma) {
  if (text.empty()) return 0;
  const char c = text.front();
  if (c == (decimalComma ? '.' : ',') || c == ' ' || c == '\'') return 1;
  if (StartsWith(text, NoBreakSpace)) return NoBreakSpace.size();
  if (StartsWith(text, NarrowNoBreakSpace)) return NarrowNoBreakSpace.size();
  return 0;
}

// The other decimal mark before one or two last digits: 12,50 read without
// --decimal-comma, or 12.50 with it.
bool OtherDecimalMark(std::string_view number, bool decimalComma) {
  const std::size_t last = number.find_last_of(".,");
  if (last == std::string_view::npos || number[last] != (decimalComma ? '.' : ',')) return false;
  const std::size_t digits = number.size() - last - 1;
  if (digits < 1 || digits > 2) return false;
  for (std::size_t i = last + 1; i < number.size(); ++i) {
    if (!IsDigit(number[i])) return false;
  }
  return true;
}

// Most rows write a bare number, its sign perhaps, up to a million:
// "-1234.56", "12", "+0.5". Read straight from its bytes, as the whole
// reading below would read it; false for any other text.
bool ReadPlainAmount(std::string_view text, bool decimalComma, BankAmount& result) {
  constexpr std::size_t MostWholeDigits = 6;
  const bool signWritten = !text.empty() && (text[0] == '-' || text[0] == '+');
  std::size_t at = signWritten ? 1 : 0;
  const std::size_t wholeStart = at;
  Cents units = 0;
  for (; at < text.size() && IsDigit(text[at]); ++at) {
    if (at - wholeStart == MostWholeDigits) return false;
    units = units * 10 + (text[at] - '0');
  }
  if (at == wholeStart) return false;
  Cents cents = 0;
  if (at < text.size()) {
    const std::size_t decimals = text.size() - at - 1;
    if (text[at] != (decimalComma ? ',' : '.') || decimals < 1 || decimals > 2) return false;
    for (std::size_t i = 0; i < 2; ++i) {
      cents *= 10;
      if (i >= decimals) continue;
      const char c = text[at + 1 + i];
      if (!IsDigit(c)) return false;
      cents += c - '0';
    }
  }
  result.signWritten = signWritten;
  result.cents = units * 100 + cents;
  if (text[0] == '-') result.cents = -result.cents;
  return true;
}

}  // namespace

BankAmount ReadBankAmount(std::string_view text, bool decimalComma) {
  BankAmount result;
  if (ReadPlainAmount(text, decimalComma, result)) return result;
  text = TrimSpace(text);
  if (text.empty()) {
    result.blank = true;
    return result;
  }
  const Peeled peeled = PeelSignsAndCurrency(text);
  if (!peeled.fault.empty()) {
    result.fault = peeled.fault;
    return result;
  }
  result.signWritten = peeled.signs > 0;
  result.currency = peeled.currency;
  const std::string_view number = peeled.number;
  if (OtherDecimalMark(number, decimalComma)) {
    result.fault = decimalComma
                       ? "a point before the cents: such amounts are read without --decimal-comma"
                       : "a comma before the cents: such amounts are read with --decimal-comma";
    return result;
  }
  const char mark = decimalComma ? ',' : '.';
  const std::size_t markAt = number.find(mark);
  const std::string_view whole = number.substr(0, markAt);
  const std::string_view decimals =
      markAt == std::string_view::npos ? std::string_view() : number.substr(markAt + 1);
  if (whole.empty() && decimals.empty()) {
    result.fault = "no number";
    return result;
  }
  Cents units = 0;
  std::size_t digitsInGroup = 0;
  bool grouped = false;
  std::string_view groupMark;
  for (std::size_t i = 0; i < whole.size();) {
    const char c = whole[i];
    if (IsDigit(c)) {
      ++digitsInGroup;
      // Past ten million the digits cannot make a ledger amount; stop counting early.
      if (units < AmountLimitCents) units = units * 10 + (c - '0');
      ++i;
      continue;
    }
    const std::size_t length = GroupMarkAt(whole.substr(i), decimalComma);
    if (length == 0) {
      result.fault = "no number";
      return result;
    }
    const std::string_view thisMark = whole.substr(i, length);
    if (digitsInGroup == 0 || (grouped && digitsInGroup != 3) ||
        (grouped && thisMark != groupMark) || (!grouped && digitsInGroup > 3)) {
      result.fault = "a number grouped in other than thousands";
      return result;
    }
    grouped = true;
    groupMark = thisMark;
    digitsInGroup = 0;
    i += length;
  }
  if (grouped && digitsInGroup != 3) {
    result.fault = "a number grouped in other than thousands";
    return result;
  }
  for (const char c : decimals) {
    if (!IsDigit(c)) {
      result.fault = "no number";
      return result;
    }
  }
  if (decimals.size() > 2) {
    result.fault = "more than two decimals: the ledger keeps cents";
    return result;
  }
  Cents cents = 0;
  for (std::size_t i = 0; i < 2; ++i) {
    cents *= 10;
    if (i < decimals.size()) cents += decimals[i] - '0';
  }
  if (units >= AmountLimitCents / 100) {
    result.fault = "an amount of 10,000,000 or more, which the ledger cannot hold";
    return result;
  }
  result.cents = units * 100 + cents;
  // Single precision has whole units only at this size: 9999999.50 would be
  // typed as ten million.
  constexpr Cents NearTenMillion = AmountLimitCents - 100;
  if (result.cents >= NearTenMillion && !FitsAmountField(TypedAmount(result.cents))) {
    result.fault = "an amount the ledger would round to 10,000,000, which it cannot hold";
    return result;
  }
  if (peeled.negative) result.cents = -result.cents;
  return result;
}

AmountAnswer AmountAnswerFor(Cents cents) {
  // Digits written from the right: the cents, then the point and the units,
  // or all nine digits when the point would not fit.
  char text[16];
  std::size_t at = sizeof text;
  auto rest = static_cast<std::uint64_t>(cents < 0 ? -cents : cents);
  // Up to 99,999,999 cents the text with its point is at most nine characters, as in "123456.78";
  // 123456789 cents goes out as "123456789".
  const bool pointFits = rest < 100'000'000;
  for (int place = 0; place < 2; ++place) {
    text[--at] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  }
  if (pointFits) text[--at] = '.';
  // Runs at least once, so 5 cents becomes "0.05" with its zero in front.
  do {
    text[--at] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest > 0 && at > 0);
  AmountAnswer answer;
  answer.Assign(std::string_view(text + at, sizeof text - at));
  return answer;
}

Amount TypedAmount(Cents cents) {
  // As the entry check converts the typed nine characters.
  const AmountAnswer answer = AmountAnswerFor(cents);
  // The field is wider than the answer, and the blanks keep ParseAmount from reading unset
  // characters after it.
  char scratch[AmountFieldWidth];
  std::fill(std::begin(scratch), std::end(scratch), ' ');
  std::copy_n(answer.chars.begin(), AmountAnswer::Length, scratch);
  return ParseAmount(std::string_view(scratch, sizeof scratch)).value;
}

// Never negative, since AmountAnswerFor writes the magnitude alone.
Amount HeldAmount(Cents cents) {
  // Then as the ledger's column writes the value and the reload reads it back.
  return ParseAmount(FormatAmount(TypedAmount(cents)).View()).value;
}

// Widened before multiplying, so the product is not rounded to single precision; halves round away
// from zero.
Cents CentsOf(Amount value) { return std::llround(static_cast<double>(value) * 100.0); }

std::string_view FormatCents(Cents cents, CentsText& room) {
  // Digit by digit from the right: the reports format one amount a line.
  const bool negative = cents < 0;
  auto magnitude = static_cast<unsigned long long>(negative ? -cents : cents);
  char text[24];
  char* at = text + sizeof text;
  for (int digit = 0; digit < 3 || magnitude != 0; ++digit) {
    if (digit == 2) *--at = '.';
    *--at = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  }
  if (negative) *--at = '-';
  const auto length = static_cast<std::size_t>(text + sizeof text - at);
  room.Assign(std::string_view(at, length));
  return room.View().substr(0, length);
}

}  // namespace tarvelonix
