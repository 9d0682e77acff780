// Comparing the rewrite with the file's bytes, and the words of each change.
#include "check/rewrite_comparison.h"

#include <algorithm>
#include <ostream>
#include <string>

#include "check/check_text.h"
#include "text/ledger_format.h"

namespace tarvelonix {

namespace {

// Compares columns counted from 1, both ends included, and stops at the first that differs. A span
// whose first column lies after its last holds nothing and so counts as equal.
bool Differs(std::string_view raw, std::string_view written, std::size_t first, std::size_t last) {
  for (std::size_t column = first; column <= last; ++column) {
    if (At(raw, column) != At(written, column)) return true;
  }
  return false;
}

// A figure as a message shows it: "1234.56", "-0.05".
std::string CentsText(Cents cents) {
  // The sign is taken off before dividing and written separately: -5 gives whole 0 and part 5, and
  // a 0 alone could not carry the minus of "-0.05".
  const Cents whole = (cents < 0 ? -cents : cents) / 100;
  const Cents part = (cents < 0 ? -cents : cents) % 100;
  // A part below 10 needs its leading zero: 1205 cents are 12 and 5, written "12.05" and not
  // "12.5".
  return std::string(cents < 0 ? "-" : "") + std::to_string(whole) + (part < 10 ? ".0" : ".") +
         std::to_string(part);
}

// The entry that would account for a changed amount as well: the amount the
// balances were worked out with, less the one the line shows.
Cents AlsoMissing(const BalanceCause& cause) {
  // Credits count up and debits down, so a change of side adds the two amounts. A credit of 50.00
  // now 20.00 gives 30.00; a debit of 50.00 now a credit of 20.00 gives 70.00. The result has no
  // sign.
  const Cents before = cause.beforeCredit ? cause.before : -cause.before;
  const Cents now = cause.credit ? cause.amount : -cause.amount;
  return before > now ? before - now : now - before;
}

// Names a single line when the span holds one line or when last lies before first, so a message
// never shows a span running backwards.
std::string LineSpan(std::int32_t first, std::int32_t last) {
  if (first >= last) return "line " + std::to_string(first);
  return "lines " + std::to_string(first) + "-" + std::to_string(last);
}

// The columns between the fields of an entry line and of the TOTALS line,
// which the rewrite leaves blank (the mark in column 1 aside).
struct Gap {
  // Columns count from 1 and both ends belong to the gap. Where two fields touch, first is greater
  // than last and the loop in Gaps passes over it.
  std::size_t first;
  std::size_t last;
};
// Each gap starts one column after a field ends and stops one before the next begins, so the table
// follows the layout constants. The mark's column lies in the first gap, which lets Gaps notice a
// changed mark.
constexpr Gap EntryGaps[] = {{LineMarkColumn, EntryDateColumn - 1},
                             {EntryDateColumn + EntryDateWidth, EntryCodeColumn - 1},
                             {EntryCodeColumn + EntryCodeWidth, CreditColumn - 1},
                             {CreditColumn + AmountWidth, DebitColumn - 1},
                             {DebitColumn + AmountWidth, BalanceColumn - 1}};
// The same layout with the TOTALS label in place of the code. The label's own columns are in no
// gap.
constexpr Gap TotalsGaps[] = {{LineMarkColumn, EntryDateColumn - 1},
                              {EntryDateColumn + EntryDateWidth, TotalsLabelColumn - 1},
                              {TotalsLabelColumn + TotalsLabel.size(), CreditColumn - 1},
                              {CreditColumn + AmountWidth, DebitColumn - 1},
                              {DebitColumn + AmountWidth, BalanceColumn - 1}};

}  // namespace

// Hands out the rewrite line by line by shortening text_ from the front. Each line must close with
// CR LF, as the step past it counts on both bytes. The line is a view into the same text and lasts
// no longer than that text does.
bool RewriteLines::Next(std::string_view& line) {
  // Only text that is used up ends the lines: an empty line still has its CR LF and is returned as
  // an empty view.
  if (text_.empty()) return false;
  const std::size_t end = text_.find("\r\n");
  line = text_.substr(0, end);
  text_.remove_prefix(end + 2);
  return true;
}

// Compares line i of the file with the same line of the rewrite and returns true when they differ.
// With take_ the pair goes to causes_; with tell_ the difference is also put into words. A null
// raw means the file has no such line. Lines must come in order, since balanceAbove_ is carried
// from one to the next.
bool RewriteComparison::Line(std::int32_t i, const RawLine* raw, std::string_view written) {
  std::string_view taken = raw != nullptr ? raw->Text() : std::string_view();
  // These three belong to one line. TellCauses sets the last two and the telling of the same line
  // reads them, so a value left from the line before would silence or misword a warning.
  shifted_.reset();
  foldedAmount_ = nullptr;
  formTold_ = 0;
  if ((take_ || tell_) && raw != nullptr) {
    // A line whose columns slipped is taken as it stood before: its balance
    // shown is then the one the balances around it were worked out with.
    if (i == BalanceLineNumber) {
      // The beginning balance is the balance above the first entry, so the search for slipped
      // columns has a figure to start from there.
      balanceAbove_ = ShownCents(Columns(taken, BalanceColumn, AmountWidth));
    } else if (i >= FirstEntryLine && i <= tables_.buffer.lineCount - TrailerLineCount) {
      // A slip is looked for only in a line that is kept whole, has no carriage return inside it
      // and really differs from its rewrite. An unchanged line is thus never taken for a slipped
      // one.
      if (!raw->ContentBeyondKept() && taken.find('\r') == std::string_view::npos &&
          raw->Compared() != WithoutBlanksAtTheEnd(written)) {
        shifted_ = FindShiftedEntry(taken, balanceAbove_);
      }
      // From here on taken may look into shifted_, which stays as it is until the next call resets
      // it.
      if (shifted_) taken = shifted_->Before();
      // Taken from the line with its slip undone, so that one slipped line does not spoil the
      // balance the next line is tested against.
      balanceAbove_ = ShownCents(Columns(taken, BalanceColumn, AmountWidth));
    }
  }
  // A line the file lacks is handed over as empty text, so causes_ gets each line of the rewrite.
  if (take_) causes_.Take(i, taken, written);
  // This runs before the comparison below because a cause can lie on a line that is itself written
  // back unchanged, such as the beginning balance. It gets the line as the file has it, slip
  // included, so that the columns told match what the user sees.
  if (tell_ && raw != nullptr) TellCauses(i, raw->Text(), written);
  // Compared as the raw line is: only blanks at the end do not count.
  const std::string_view writtenCompared = WithoutBlanksAtTheEnd(written);
  // Content beyond the kept bytes makes the line differ whatever the kept part says, as that part
  // cannot show it.
  if (raw != nullptr && !raw->ContentBeyondKept() && raw->Compared() == writtenCompared) {
    return false;
  }
  if (tell_) Tell(i, raw, written);
  return true;
}

// The warnings of this class go through here so that told_ counts them: Tell compares the count
// before and after to find a line that nothing has explained.
void RewriteComparison::Warn(std::int32_t i, std::size_t first, std::size_t last,
                             const std::string& text, std::string_view line,
                             std::string_view mend) {
  out_.Report({name_, i, static_cast<std::int32_t>(first), static_cast<std::int32_t>(last)},
              Severity::Warning, text, line, mend);
  ++told_;
}

// Tells each cause at the line it belongs to, where causes_ explains the changed figures. Where it
// does not, the changed figures are left to Figure. Some causes are held back so that one mistake
// gives one warning.
void RewriteComparison::TellCauses(std::int32_t i, std::string_view line,
                                   std::string_view written) {
  if (!causes_.Explained() || figuresAccounted_) return;
  const std::int32_t last = causes_.LastChanged();
  for (std::size_t c = 0; c < causes_.Count(); ++c) {
    const BalanceCause& cause = causes_[c];
    if (cause.line != i) continue;
    // An amount read from slipped columns, or cut by a carriage return, is
    // told with what made it.
    if ((shifted_ || line.find('\r') != std::string_view::npos) &&
        cause.kind == CauseKind::AmountChanged) {
      // Kept as a pointer into causes_ for Shifted or TellCarriageReturn, which work its two
      // figures into their own message for this line.
      foldedAmount_ = &cause;
      continue;
    }
    // TellCarriageReturn has already told this missing entry at the line it was joined to.
    if (&cause == joinedEntry_) continue;
    const std::string kind = cause.credit ? "credit" : "debit";
    switch (cause.kind) {
      case CauseKind::MissingEntry: {
        const bool totalsOnly = cause.line == tables_.buffer.lineCount;
        const std::int32_t after = totalsOnly ? cause.previousLine + 1 : cause.line;
        Warn(i, BalanceColumn, BalanceColumn + AmountWidth - 1,
             "an entry of " + CentsText(cause.amount) + " seems to be missing between lines " +
                 std::to_string(cause.previousLine) + " and " + std::to_string(after) +
                 (totalsOnly ? " (the totals shown on line " + std::to_string(i) + " count it)"
                             : " (the balances shown on " + LineSpan(i, last) + " move by it)") +
                 "; continuing the ledger drops it for good: put it back with its date and code",
             line,
             "put the " + kind + " of " + CentsText(cause.amount) + " back between lines " +
                 std::to_string(cause.previousLine) + " and " + std::to_string(after) +
                 // An entry's amount corrected by hand together with its own
                 // balance moves the figures after it just as a deleted
                 // entry would: then there is nothing to put back.
                 (cause.previousLine > HeaderLineCount
                      ? ", unless the amount on line " + std::to_string(cause.previousLine) +
                            " was itself corrected by " + CentsText(cause.amount) +
                            ", its balance with it (then none: the balances after it are worked "
                            "out again)"
                      : std::string()) +
                 "; OLD, then WRITE, on the ledger as it is would lose it");
        break;
      }
      case CauseKind::AmountChanged: {
        // The column where the amount stands now. The amount before may have been on the other
        // side, which is why the mend names its side separately and adds the code letter when the
        // side changed.
        const std::size_t column = cause.credit ? CreditColumn : DebitColumn;
        // An amount changed into another form as well is told here, once.
        const bool otherForm = Differs(line, written, column, column + AmountWidth - 1);
        // Tells Amount to pass over this column, so its new form is not told twice. Columns begin
        // at 1, which leaves 0 free to mean none.
        if (otherForm) formTold_ = column;
        Warn(i, column, column + AmountWidth - 1,
             "the " + kind +
                 (otherForm ? " " + Quoted(FieldText(line, column, column + AmountWidth - 1)) +
                                  " is read as "
                            : std::string(" is ")) +
                 CentsText(cause.amount) + ", but the balances shown were worked out with " +
                 (cause.beforeCredit ? "a credit of " : "a debit of ") + CentsText(cause.before) +
                 " (they move by it here); continuing the ledger works out the balances and "
                 "totals of " +
                 LineSpan(i, last) + " again from " + CentsText(cause.amount),
             line,
             "none if " + CentsText(cause.amount) + " is right and no entry of " +
                 CentsText(AlsoMissing(cause)) +
                 " was deleted just above it; otherwise write the " +
                 (cause.beforeCredit ? "credit" : "debit") + " back as " + CentsText(cause.before) +
                 (cause.beforeCredit != cause.credit
                      ? std::string(", with a code that begins with ") +
                            (cause.beforeCredit ? CreditMark : DebitMark)
                      : std::string()));
        break;
      }
      case CauseKind::AddedEntries: {
        // A run of added entries is one cause, told once at its first line and worded for one line
        // or several.
        const bool one = cause.line == cause.lastLine;
        const std::string which = one ? "the entry on line " + std::to_string(cause.line)
                                      : "the entries on " + LineSpan(cause.line, cause.lastLine);
        Warn(i, BalanceColumn, BalanceColumn + AmountWidth - 1,
             which +
                 (cause.showsBalance
                      ? " counts in none of the balances shown (its balance is the one above it)"
                      : (one ? " shows no balance and counts in none of the balances shown after it"
                             : " show no balance and count in none of the balances shown after "
                               "them")) +
                 ": added or copied by hand; continuing the ledger counts " +
                 (one ? "it" : "them") + " in the balances and totals of " + LineSpan(i, last),
             line,
             std::string("none if ") + (one ? "it belongs" : "they belong") +
                 " in the ledger; otherwise remove " + (one ? "the line" : "the lines"));
        break;
      }
      case CauseKind::BeginningBalance:
        // The span begins at the first entry, not at this line: the beginning balance is what the
        // other figures are worked out from.
        Warn(i, BalanceColumn, BalanceColumn + AmountWidth - 1,
             "the beginning balance is " + CentsText(cause.amount) +
                 ", but the balances shown were worked out from " + CentsText(cause.before) +
                 "; continuing the ledger works out the balances and totals of " +
                 LineSpan(FirstEntryLine, last) + " again from " + CentsText(cause.amount),
             line,
             "none if " + CentsText(cause.amount) +
                 " is right; otherwise write the beginning balance back as " +
                 CentsText(cause.before));
        break;
    }
  }
}

// Sorts a differing line by its place and hands it to the method for that kind of line. The early
// returns matter: a line that is absent, lies after TOTALS or is cut by a carriage return would
// make little sense field by field.
void RewriteComparison::Tell(std::int32_t i, const RawLine* raw, std::string_view written) {
  const std::int32_t n = tables_.buffer.lineCount;
  if (raw == nullptr) {
    // There is no line in the file to point into, so the columns are 0 and neither a line nor a
    // mend is given.
    Warn(i, 0, 0, "the rewrite adds the line " + Quoted(WithoutTrailingBlanks(written)), {}, {});
    return;
  }
  const std::string_view line = raw->Text();
  if (i > n) {
    // An empty line still gets a span of one column, where its length alone would give columns 1
    // to 0.
    Warn(i, 1, std::max<std::size_t>(line.size(), 1),
         "bytes after the TOTALS line are no line of the ledger and are dropped", line,
         "remove them; the ledger ends with its TOTALS line");
    return;
  }
  // A CR ends a line's characters: the rest of it is never read.
  const std::size_t carriageReturn = line.find('\r');
  // The closing CR of a fully kept line is already off in Text, so one found here stands inside
  // the line.
  if (carriageReturn != std::string_view::npos) {
    TellCarriageReturn(i, line, carriageReturn);
    return;
  }
  // Two ways to know that a line was dealt with: a new warning raises told_, and accounted_ is set
  // when a change was passed over because something else tells it.
  const int toldBefore = told_;
  accounted_ = false;
  if (i <= HeaderLineCount) {
    Header(i, *raw, line, written);
  } else if (i <= n - TrailerLineCount) {
    // In a slipped line nearly every field stands out of place; Entry would warn about them one by
    // one, where Shifted names the single slip behind them.
    if (shifted_) {
      Shifted(i, line, written);
    } else {
      Entry(i, *raw, line, written);
    }
  } else if (i < n) {
    Separator(i, line);
  } else {
    Totals(i, *raw, line, written);
  }
  // A change no field accounts for (bytes of code 0 at its end, say) is still told.
  if (told_ == toldBefore && !accounted_) {
    Warn(i, 1, std::max<std::size_t>(line.size(), 1),
         "the line is written back as " + Quoted(WithoutTrailingBlanks(written)), line,
         "write the line that way");
  }
}

// Starts from a general message, replaces it when the dropped text proves to be the missing entry,
// and extends it when the cut changed this line's own amount. carriageReturn counts from 0, so its
// column is one more.
void RewriteComparison::TellCarriageReturn(std::int32_t i, std::string_view line,
                                           std::size_t carriageReturn) {
  std::string text = "a carriage return in column " + std::to_string(carriageReturn + 1) +
                     " ends the line: what follows it is dropped";
  std::string mend = "remove the carriage return, or begin a line of its own after it";
  const std::string_view after = line.substr(carriageReturn + 1);
  // The last header line is included, as the first entry can be joined to it just as a later one
  // is joined to the entry above. A carriage return at the very end leaves after empty, which is
  // still a valid view.
  if (i >= HeaderLineCount && i <= tables_.buffer.lineCount - TrailerLineCount &&
      LooksLikeEntry(after) && causes_.Explained() && !figuresAccounted_) {
    // The line end lost after an entry line: the next entry is read as part
    // of it and dropped, and the balances shown miss just its amount.
    TransactionCode code;
    // What follows the carriage return is read as if it began a line of its own, so the usual
    // columns apply. The code decides which amount column counts.
    code.Assign(Columns(after, EntryCodeColumn, EntryCodeWidth));
    const bool credit = IsCreditCode(code);
    const std::optional<Cents> amount =
        ShownCents(Columns(after, credit ? CreditColumn : DebitColumn, AmountWidth));
    for (std::size_t c = 0; c < causes_.Count() && amount; ++c) {
      const BalanceCause& cause = causes_[c];
      // Side, amount and place must all agree before the joined entry is named as the one the
      // balances miss. Otherwise the general message stands. Without a readable amount the loop
      // does not run at all.
      if (cause.kind != CauseKind::MissingEntry || cause.previousLine != i ||
          cause.credit != credit || cause.amount != *amount) {
        continue;
      }
      // Remembered past this line, so that TellCauses skips the same cause when it comes to the
      // line where the balances move.
      joinedEntry_ = &cause;
      text = "a carriage return in column " + std::to_string(carriageReturn + 1) +
             " ends the line: the entry line after it (its line end lost), the " +
             (credit ? "credit" : "debit") + " of " + CentsText(*amount) +
             ", is dropped for good, and continuing the ledger works out the balances and "
             "totals of " +
             LineSpan(cause.line, causes_.LastChanged()) + " without it";
      mend = "begin a line of its own after the carriage return: the entry then stays";
      break;
    }
  }
  // The amount was held back by TellCauses and is told here. The text is added to, but the mend is
  // replaced, since the user now needs the figure the amount must read.
  if (foldedAmount_ != nullptr) {
    const BalanceCause& cause = *foldedAmount_;
    text += std::string(", so the ") + (cause.credit ? "credit" : "debit") + " is read as " +
            CentsText(cause.amount) + ", not the " + CentsText(cause.before) +
            " the balances shown were worked out with; continuing the ledger works out the "
            "balances and totals of " +
            LineSpan(i, causes_.LastChanged()) + " again from " + CentsText(cause.amount);
    mend = std::string("remove the carriage return; the ") +
           (cause.beforeCredit ? "credit" : "debit") + " must then read " +
           CentsText(cause.before) + ", the figure the balances shown were worked out with";
  }
  Warn(i, carriageReturn + 1, line.size(), text, line, mend);
}

// Warns of content after column kept, the last one the rewrite holds on to. With kept at 80 and
// content up to column 95, the columns told are 81 to 95.
void RewriteComparison::Beyond(std::int32_t i, const RawLine& raw, std::string_view line,
                               std::size_t kept, const char* what) {
  // The view ends where the kept bytes end, so for a longer line the end comes from contentEnd,
  // which was counted over the whole line. Mere blanks after the kept columns leave nothing to
  // tell.
  const std::size_t end =
      raw.ContentBeyondKept() ? raw.contentEnd : WithoutTrailingBlanks(line).size();
  if (end <= kept) return;
  Warn(i, kept + 1, end,
       "columns " + std::to_string(kept + 1) + " to " + std::to_string(end) + " " + what +
           " and are dropped",
       line,
       kept == static_cast<std::size_t>(LineWidth)
           ? "keep the line within " + std::to_string(LineWidth) + " columns"
           : "remove them: nothing after column " + std::to_string(kept) + " of this line is kept");
}

void RewriteComparison::Header(std::int32_t i, const RawLine& raw, std::string_view line,
                               std::string_view written) {
  // Excess width is told by its columns; another change in a header line is told as the whole
  // line, since no fields are compared here. If Beyond finds nothing to tell, the closing message
  // in Tell speaks for the line.
  if (raw.ContentBeyondKept() ||
      WithoutBlanksAtTheEnd(line).size() > static_cast<std::size_t>(LineWidth)) {
    const std::string what =
        "lie beyond the " + std::to_string(LineWidth) + " columns a line keeps";
    Beyond(i, raw, line, static_cast<std::size_t>(LineWidth), what.c_str());
    return;
  }
  Warn(i, 1, line.size(), "the line is written back as " + Quoted(WithoutTrailingBlanks(written)),
       line, "write the line that way");
}

void RewriteComparison::Gaps(std::int32_t i, std::string_view line, std::string_view written,
                             bool totals) {
  // Columns begin at 1, so 0 means that no difference has been found yet. The differences of all
  // gaps share one warning, from the first such column to the last, even where fields lie between
  // them.
  std::size_t first = 0;
  std::size_t last = 0;
  const Gap* begin = totals ? std::begin(TotalsGaps) : std::begin(EntryGaps);
  const Gap* end = totals ? std::end(TotalsGaps) : std::end(EntryGaps);
  for (const Gap* gap = begin; gap != end; ++gap) {
    for (std::size_t column = gap->first; column <= gap->last; ++column) {
      if (At(line, column) == At(written, column)) continue;
      if (first == 0) first = column;
      last = column;
    }
  }
  if (first == 0) return;
  Warn(i, first, last,
       "columns " + std::to_string(first) + " to " + std::to_string(last) +
           " hold text that no field of the line keeps; it is written back as blanks",
       line, "keep column 1 a full stop and the columns between the fields blank");
}

// Tells a change in one amount column. read says whether the entry's code makes this the column
// its amount is taken from, and letterOfColumn is the code letter that goes with the column.
void RewriteComparison::Amount(std::int32_t i, std::string_view line, std::string_view written,
                               const Field& field, bool read, char letterOfColumn) {
  if (!Differs(line, written, field.first, field.last)) return;
  if (read && formTold_ == field.first) {
    // Without this the closing message in Tell would report the line a second time.
    accounted_ = true;  // told with the changed amount
    return;
  }
  const std::string shown = FieldText(line, field.first, field.last);
  const std::string again = FieldText(written, field.first, field.last);
  // An amount in the column of the other side plays no part in the balances, so the advice is
  // about the column or the code and not about how the figure is written.
  if (!read) {
    const char otherLetter = letterOfColumn == CreditMark ? DebitMark : CreditMark;
    Warn(i, field.first, field.last,
         std::string("the ") + field.name +
             " column is not read for an entry whose code begins with " + otherLetter + ": " +
             Quoted(shown) + " is written back as " + Quoted(again),
         line,
         std::string("move the amount into its column, or begin the code with ") + letterOfColumn);
    return;
  }
  std::string text = std::string("the ") + field.name + " " + Quoted(shown) +
                     " is written back as " + Quoted(again);
  // Explains a jump in size that would otherwise puzzle the user: "175000" comes back as
  // "1750.00".
  if (shown.find('.') == std::string::npos && !shown.empty()) {
    text += " (with no point, its last two digits are the cents)";
  }
  Warn(i, field.first, field.last, text, line,
       "write the amount right-aligned with two decimals, as it will be written");
}

// Tells a balance or total that the rewrite works out anew. A figure covered by a known cause is
// only marked as accounted for, so one early mistake does not bring a warning on each line after
// it.
void RewriteComparison::Figure(std::int32_t i, std::string_view line, std::string_view written,
                               const Field& field) {
  if (!Differs(line, written, field.first, field.last)) return;
  const std::string shown = FieldText(line, field.first, field.last);
  // A figure the causes account for is told by them; a balance that shows no
  // figure at all is still told on its line.
  if (causes_.Accounts(i) ||
      (figuresAccounted_ &&
       (ShownCents(Columns(line, field.first, AmountWidth)) || i == tables_.buffer.lineCount))) {
    accounted_ = true;
    return;
  }
  // Said once, at the first changed line, and only when later lines change too. There is no return
  // after it: the figure on this line is still told below with its old and new values.
  if (!leadTold_ && i == causes_.FirstChanged() && causes_.LastChanged() > i) {
    leadTold_ = true;
    Warn(i, field.first, field.last,
         "the balances and totals shown on " + LineSpan(i, causes_.LastChanged()) +
             " are not those continuing the ledger gives, and no single missing entry, changed "
             "amount or beginning balance accounts for them; the difference begins here",
         line,
         "compare the amounts from line " + std::to_string(i) +
             " on with the records: an entry deleted or an amount changed since the balances "
             "were worked out is lost for good once the ledger is continued");
  }
  Warn(i, field.first, field.last,
       std::string("the ") + field.name + " shows " + (shown.empty() ? "nothing" : Quoted(shown)) +
           "; continuing the ledger gives " + Quoted(FieldText(written, field.first, field.last)),
       line,
       "if every amount above it is the one first entered, none: the figure is worked out again "
       "from them; an entry missing above is lost for good once the ledger is continued, so put "
       "it back first");
}

// Goes through the parts of an entry line one after another, so a line can give several warnings.
// The date and code columns are not compared here: a change in them alone falls to the closing
// message in Tell.
void RewriteComparison::Entry(std::int32_t i, const RawLine& raw, std::string_view line,
                              std::string_view written) {
  TransactionCode code;
  code.Assign(Columns(line, EntryCodeColumn, EntryCodeWidth));
  const bool credit = IsCreditCode(code);
  Gaps(i, line, written, false);
  // Exactly one of the two amount columns is passed as read: the credit's for a code that begins
  // with C, the debit's otherwise.
  Amount(i, line, written, {CreditColumn, CreditColumn + AmountWidth - 1, "credit"}, credit,
         CreditMark);
  Amount(i, line, written, {DebitColumn, DebitColumn + AmountWidth - 1, "debit"}, !credit,
         DebitMark);
  Figure(i, line, written, {BalanceColumn, BalanceColumn + AmountWidth - 1, "balance"});
  Beyond(i, raw, line, EntryLineLength, "are no part of an entry line");
}

// Tells a line whose fields moved one column as a single warning in three parts: where the slip
// is, what the reading takes from the moved fields, and how to undo it. shifted_ must hold a slip.
void RewriteComparison::Shifted(std::int32_t i, std::string_view line, std::string_view written) {
  const ShiftedEntry& slip = *shifted_;
  const std::string column = std::to_string(slip.column);
  const std::string columns =
      std::to_string(slip.column) + " to " + std::to_string(slip.lastColumn);
  std::string text;
  // When the place is not certain, a range of columns is named instead of one. A certain slip has
  // one column, and a missing character is then a blank.
  if (!slip.Certain()) {
    text = std::string(slip.typedIn ? "a character too many" : "a character missing") +
           " among columns " + columns + " moves every field after it one column " +
           (slip.typedIn ? "right" : "left") + " of its place";
  } else if (slip.typedIn) {
    text = (At(line, slip.column) == ' ' ? std::string("the blank")
                                         : "the character " + Character(At(line, slip.column))) +
           " in column " + column +
           " is one too many: every field after it stands one column right of its place";
  } else {
    text = "a blank is missing in column " + column +
           ": every field after it stands one column left of its place";
  }
  // What the reading takes from the slipped columns, field by field.
  const std::string_view before = slip.Before();
  std::string effects;
  const auto readAs = [&](const std::string& part) {
    // The first part opens with ", so " and the later ones with ", ", which gives ", so the date
    // is read as ..., the code is read as ...". An empty effects therefore also means that no
    // field was altered.
    effects += (effects.empty() ? ", so " : ", ") + part;
  };
  // The balance is left out because it is worked out and not read from the line; Figure deals with
  // it at the end.
  const Field fields[] = {{EntryDateColumn, EntryDateColumn + EntryDateWidth - 1, "date"},
                          {EntryCodeColumn, EntryCodeColumn + EntryCodeWidth - 1, "code"},
                          {CreditColumn, CreditColumn + AmountWidth - 1, "credit"},
                          {DebitColumn, DebitColumn + AmountWidth - 1, "debit"}};
  for (const Field& field : fields) {
    const bool amount = field.first == CreditColumn || field.first == DebitColumn;
    // Where the slip may have been made in a field of free text, what is
    // read there is said even when the furthest undoing leaves it as it is.
    const bool mayHoldSlip =
        !slip.Certain() && field.first <= slip.lastColumn && field.last >= slip.column;
    if (!Differs(before, written, field.first, field.last) && !(mayHoldSlip && !amount)) {
      continue;
    }
    // The amount that TellCauses held back is told with both of its figures, but only in the
    // column of its own side.
    if (amount && foldedAmount_ != nullptr &&
        (field.first == CreditColumn) == foldedAmount_->credit) {
      readAs(std::string("the ") + field.name + " is read as " + CentsText(foldedAmount_->amount) +
             ", not the " + CentsText(foldedAmount_->before) +
             " the balances shown were worked out with");
    } else {
      readAs(std::string("the ") + field.name + " is read as " +
             Quoted(FieldText(written, field.first, field.last)));
    }
  }
  // The slip changed nothing that is read, so the rewrite itself puts the fields back in their
  // places.
  if (effects.empty()) {
    text += "; continuing the ledger writes the line back as it stood";
  } else {
    text += effects + "; continuing the ledger keeps what is read";
    if (foldedAmount_ != nullptr) {
      text += " and works out the balances and totals of " + LineSpan(i, causes_.LastChanged()) +
              " again from " + CentsText(foldedAmount_->amount);
    }
  }
  const bool blankTypedIn = slip.typedIn && At(line, slip.column) == ' ';
  const std::string mend =
      !slip.Certain()
          ? (slip.typedIn ? "remove the character typed in by mistake among columns " + columns
                          : "put back the character missing among columns " + columns +
                                " (a blank, or one of the date or the code)") +
                ": the fields after it then stand in their places"
      : slip.typedIn
          ? std::string("remove the ") + (blankTypedIn ? "blank" : "character") + " in column " +
                column + ": the line then stands as it was written"
          : "put the blank back in column " + column + ": the line then stands as it was written";
  // The span runs to the end of the line, since the fields after the slip moved with it. The max
  // keeps it from ending before it starts when the slip lies past the last character.
  Warn(i, slip.column, std::max(slip.column, WithoutBlanksAtTheEnd(line).size()), text, line, mend);
  // A figure the slip does not account for is still told, from the line as it stood.
  Figure(i, slip.Before(), written, {BalanceColumn, BalanceColumn + AmountWidth - 1, "balance"});
}

void RewriteComparison::Separator(std::int32_t i, std::string_view line) {
  if (LooksLikeEntry(line)) {
    const std::int32_t totals = tables_.buffer.lineCount;
    // The effect on the totals is added only when causes_ counts this line as dropped and explains
    // the figures.
    Warn(i, EntryCodeColumn, EntryCodeColumn + EntryCodeWidth - 1,
         "an entry line stands where the two separator lines before TOTALS belong: it is read "
         "as a separator, and the entry is dropped for good" +
             (causes_.Dropped(i) && causes_.Explained()
                  ? "; the totals on line " + std::to_string(totals) + " are worked out without it"
                  : std::string()),
         line, "put two separator lines \". \" between the last entry and the TOTALS line");
    return;
  }
  Warn(i, 1, std::max<std::size_t>(line.size(), 1), "the separator line is written back as \". \"",
       line, "a separator line is a full stop and a blank");
}

// Works like Entry for the last line, with the date first because the rewrite takes it from the
// last entry and a change there often points to a lost one.
void RewriteComparison::Totals(std::int32_t i, const RawLine& raw, std::string_view line,
                               std::string_view written) {
  const std::size_t dateLast = EntryDateColumn + EntryDateWidth - 1;
  // The mend follows the likeliest reason, in this order: an entry read as a separator, an entry
  // missing after the last one, or entries above that need putting right first.
  if (Differs(line, written, EntryDateColumn, dateLast)) {
    Warn(i, EntryDateColumn, dateLast,
         "the TOTALS line's date " + Quoted(FieldText(line, EntryDateColumn, dateLast)) +
             " becomes the last entry's " + Quoted(FieldText(written, EntryDateColumn, dateLast)),
         line,
         causes_.FirstDropped() != 0
             ? "put the separator line back in place of line " +
                   std::to_string(causes_.FirstDropped()) +
                   ", so that the entry there stays one: the date then stays too"
         : causes_.MissingAtEnd()
             ? std::string("put back the entry missing after the last one (above): the date then "
                           "stays")
             : std::string("none once the entries above are as they should be: the TOTALS line "
                           "shows the date of the last entry"));
  }
  Gaps(i, line, written, true);
  // The three figures are checked separately, so each one that differs and has no known cause gets
  // its own warning.
  Figure(i, line, written, {CreditColumn, CreditColumn + AmountWidth - 1, "total of credits"});
  Figure(i, line, written, {DebitColumn, DebitColumn + AmountWidth - 1, "total of debits"});
  Figure(i, line, written, {BalanceColumn, BalanceColumn + AmountWidth - 1, "final balance"});
  Beyond(i, raw, line, TotalsLineLength, "are no part of the TOTALS line");
}

// The messages name the header's lines in words.
static_assert(HeaderLineCount == 9);

// Looks for a header that has lost or gained a line and returns true when it told something. The
// caller sets the severity. causes may be null, and the messages then say nothing about the
// figures.
bool ReportHeaderShapes(FindingOutput& out, std::string_view name, const LedgerTables& tables,
                        Severity severity, const BalanceCauses* causes) {
  bool told = false;
  // What the figures then do, said once with the shape that causes it.
  const std::string reach = causes != nullptr && causes->LastChanged() != 0
                                ? "; the balances and totals of " +
                                      LineSpan(causes->FirstChanged(), causes->LastChanged()) +
                                      " are worked out again from what is read"
                                : std::string();
  const std::string_view balanceLine = HeldLine(tables, BalanceLineNumber);
  if (Columns(balanceLine, BalanceLabelColumn, BalanceLabel.size()) != BalanceLabel) {
    out.Report({name, BalanceLineNumber, BalanceColumn, BalanceColumn + AmountWidth - 1}, severity,
               "line " + std::to_string(BalanceLineNumber) +
                   " is no BEGINNING BALANCE line, yet the beginning balance is read from "
                   "its columns " +
                   std::to_string(BalanceColumn) + " to " +
                   std::to_string(BalanceColumn + AmountWidth - 1) + reach,
               balanceLine,
               "the header has nine lines: put back the missing one, so that the BEGINNING "
               "BALANCE line is line " +
                   std::to_string(BalanceLineNumber));
    told = true;
  }
  for (std::int32_t j = 1; j <= HeaderLineCount; ++j) {
    const std::string_view line = HeldLine(tables, j);
    if (!LooksLikeEntry(line)) continue;
    // The effect on the figures is added only if no earlier message here has carried it; told is
    // set right after, so a second entry among the header lines does not repeat it.
    out.Report({name, j, EntryDateColumn, EntryCodeColumn + EntryCodeWidth - 1}, severity,
               "an entry line among the nine header lines is kept as text, but its amount "
               "counts in no balance or total" +
                   (told ? std::string() : reach),
               line,
               "the entries begin on line " + std::to_string(FirstEntryLine) +
                   ": put back the header line that is missing");
    told = true;
  }
  return told;
}

}  // namespace tarvelonix
