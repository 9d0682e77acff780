// FindShiftedEntry: every one-column slip of an entry line undone in turn.
#include "check/shifted_entry.h"

#include <algorithm>

#include "check/check_text.h"

namespace tarvelonix {

namespace {

// True when columns first..first + AmountWidth - 1 hold a figure as the
// program writes one: right-aligned, a point and two decimals, no zero before
// the point ("    123.45", "       .00", "   -12.30" where a sign may stand).
bool WrittenFigure(std::string_view line, std::size_t first, bool signAllowed) {
  const std::string_view field = Columns(line, first, AmountWidth);
  if (field.size() != AmountWidth || field.back() == ' ') return false;
  const std::string_view text = Trimmed(field);
  constexpr std::size_t Decimals = AmountDecimals;
  const std::size_t at = signAllowed && text[0] == '-' ? 1 : 0;
  if (text.size() < at + Decimals + 1) return false;
  const std::size_t point = text.size() - 1 - Decimals;
  if (text[point] != '.' || (point > at && text[at] == '0')) return false;
  for (std::size_t c = at; c < text.size(); ++c) {
    if (c != point && !IsDigit(text[c])) return false;
  }
  return true;
}

// True when the line is an entry line the program could have written.
bool WholeEntryLine(std::string_view line) {
  if (WithoutBlanksAtTheEnd(line).size() != EntryLineLength) return false;
  if (At(line, LineMarkColumn) != LineMark || !LooksLikeEntry(line)) return false;
  if (At(line, EntryDateColumn) == ' ' || At(line, EntryDateColumn + EntryDateWidth - 1) == ' ') {
    return false;
  }
  const auto blank = [line](std::size_t first, std::size_t last) {
    for (std::size_t column = first; column <= last; ++column) {
      if (At(line, column) != ' ') return false;
    }
    return true;
  };
  return blank(LineMarkColumn + 1, EntryDateColumn - 1) &&
         blank(EntryDateColumn + EntryDateWidth, EntryCodeColumn - 1) &&
         blank(EntryCodeColumn + EntryCodeWidth, CreditColumn - 1) &&
         blank(CreditColumn + AmountWidth, DebitColumn - 1) &&
         blank(DebitColumn + AmountWidth, BalanceColumn - 1) &&
         WrittenFigure(line, CreditColumn, false) && WrittenFigure(line, DebitColumn, false) &&
         WrittenFigure(line, BalanceColumn, true);
}

// True when the line's balance is the one above moved by its own amount, and
// the column its code does not read holds nothing.
bool Follows(std::string_view line, Cents balanceAbove) {
  TransactionCode code;
  code.Assign(Columns(line, EntryCodeColumn, EntryCodeWidth));
  const bool credit = IsCreditCode(code);
  const std::optional<Cents> amount =
      ShownCents(Columns(line, credit ? CreditColumn : DebitColumn, AmountWidth));
  const std::optional<Cents> other =
      ShownCents(Columns(line, credit ? DebitColumn : CreditColumn, AmountWidth));
  const std::optional<Cents> balance = ShownCents(Columns(line, BalanceColumn, AmountWidth));
  if (!amount || !balance || other.value_or(1) != 0) return false;
  return *balance == balanceAbove + (credit ? *amount : -*amount);
}

}  // namespace

std::optional<ShiftedEntry> FindShiftedEntry(std::string_view line,
                                             std::optional<Cents> balanceAbove) {
  const std::string_view text = WithoutBlanksAtTheEnd(line);
  if (!balanceAbove || text.size() > static_cast<std::size_t>(LineWidth) || WholeEntryLine(text)) {
    return std::nullopt;
  }
  // Every undoing that leaves a whole line is looked at: the one furthest
  // right moves the least free text and is kept, the others tell how far
  // left the slip may have been.
  std::optional<ShiftedEntry> found;
  std::array<char, LineWidth> candidate{};
  for (const bool typedIn : {true, false}) {
    if (typedIn ? text.size() <= EntryLineLength : text.size() >= EntryLineLength) continue;
    for (std::size_t column = text.size(); column > LineMarkColumn; --column) {
      const std::size_t at = column - 1;
      if (!typedIn && text[at] == ' ') continue;  // a blank put back among blanks: seen already
      std::size_t length = 0;
      const auto put = [&candidate, &length](std::string_view part) {
        std::copy(part.begin(), part.end(), candidate.begin() + length);
        length += part.size();
      };
      put(text.substr(0, at));
      if (!typedIn) put(" ");
      put(text.substr(typedIn ? at + 1 : at));
      const std::string_view before(candidate.data(), length);
      if (!WholeEntryLine(before) || !Follows(before, *balanceAbove)) continue;
      // Named at the first column that stands off: where a doubled character
      // or a run of blanks makes several columns undo the same slip, the
      // first of them that differs from the line as it stood.
      std::size_t first = 1;
      while (first <= text.size() && At(text, first) == At(before, first)) ++first;
      // A blank put back into the blanks after the date or the code may
      // stand for a character of them deleted: the slip may be from there.
      std::size_t from = first;
      if (!typedIn) {
        std::size_t run = at;  // from 0: the first blank of the run the blank went into
        while (run > 0 && before[run - 1] == ' ') --run;
        const std::size_t textEnd = run;  // the column, from 1, just before the run
        if ((textEnd >= EntryDateColumn && textEnd < EntryDateColumn + EntryDateWidth) ||
            (textEnd >= EntryCodeColumn && textEnd < EntryCodeColumn + EntryCodeWidth)) {
          from = std::min(from, run + 1);
        }
      }
      if (found && found->typedIn == typedIn) {
        if (before != found->Before()) found->column = std::min(found->column, from);
        continue;
      }
      if (found) return std::nullopt;  // a character too many and one too few both fit
      found.emplace();
      found->before = candidate;
      found->length = length;
      found->column = from;
      found->lastColumn = first;
      found->typedIn = typedIn;
    }
  }
  return found;
}

}  // namespace tarvelonix
