// ReadBankAmount, the typed answer for an amount, and the value it is held at.
#include "bank/bank_amount.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>

namespace tarvelonix {

namespace {

std::string_view TrimSpace(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

BankAmount ReadBankAmount(std::string_view text, bool decimalComma) {
  BankAmount result;
  text = TrimSpace(text);
  if (text.empty()) {
    result.blank = true;
    return result;
  }
  bool negative = false;
  if (text.front() == '-' || text.front() == '+') {
    negative = text.front() == '-';
    result.signWritten = true;
    text.remove_prefix(1);
  }
  const char mark = decimalComma ? ',' : '.';
  const std::size_t markAt = text.find(mark);
  std::string_view whole = text.substr(0, markAt);
  const std::string_view decimals =
      markAt == std::string_view::npos ? std::string_view() : text.substr(markAt + 1);
  if (whole.empty() && decimals.empty()) {
    result.fault = "no number";
    return result;
  }
  Cents units = 0;
  std::size_t digitsInGroup = 0;
  bool grouped = false;
  char groupMark = 0;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    const char c = whole[i];
    if (IsDigit(c)) {
      ++digitsInGroup;
      // Past ten million the digits cannot make a ledger amount; stop counting early.
      if (units < AmountLimitCents) units = units * 10 + (c - '0');
      continue;
    }
    const bool mayGroup = decimalComma ? (c == '.' || c == ' ') : c == ',';
    if (!mayGroup) {
      result.fault = "no number";
      return result;
    }
    if (digitsInGroup == 0 || (grouped && digitsInGroup != 3) || (grouped && c != groupMark) ||
        (!grouped && digitsInGroup > 3)) {
      result.fault = "a number grouped in other than thousands";
      return result;
    }
    grouped = true;
    groupMark = c;
    digitsInGroup = 0;
  }
  if (grouped && digitsInGroup != 3) {
    result.fault = "a number grouped in other than thousands";
    return result;
  }
  if (markAt != std::string_view::npos && whole.empty() && decimals.empty()) {
    result.fault = "no number";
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
  if (negative) result.cents = -result.cents;
  return result;
}

AmountAnswer AmountAnswerFor(Cents cents) {
  // Digits written from the right: the cents, then the point and the units,
  // or all nine digits when the point would not fit.
  char text[16];
  std::size_t at = sizeof text;
  auto rest = static_cast<std::uint64_t>(cents < 0 ? -cents : cents);
  const bool pointFits = rest < 100'000'000;
  for (int place = 0; place < 2; ++place) {
    text[--at] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  }
  if (pointFits) text[--at] = '.';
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
  char scratch[AmountFieldWidth];
  std::fill(std::begin(scratch), std::end(scratch), ' ');
  std::copy_n(answer.chars.begin(), AmountAnswer::Length, scratch);
  return ParseAmount(std::string_view(scratch, sizeof scratch)).value;
}

Amount HeldAmount(Cents cents) {
  // Then as the ledger's column writes the value and the reload reads it back.
  return ParseAmount(FormatAmount(TypedAmount(cents)).View()).value;
}

Cents CentsOf(Amount value) { return std::llround(static_cast<double>(value) * 100.0); }

std::string_view FormatCents(Cents cents, CentsText& room) {
  const bool negative = cents < 0;
  const Cents magnitude = negative ? -cents : cents;
  char text[24];
  const int length =
      std::snprintf(text, sizeof text, "%s%lld.%02d", negative ? "-" : "",
                    static_cast<long long>(magnitude / 100), static_cast<int>(magnitude % 100));
  room.Assign(std::string_view(text, static_cast<std::size_t>(length)));
  return room.View().substr(0, static_cast<std::size_t>(length));
}

}  // namespace tarvelonix
