// The ledger as the export has read it, and the texts both of its writers take
// from it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "companion/companion_front.h"
#include "ledger/entry_table.h"
#include "ledger/ledger_reading.h"
#include "text/amount_text.h"
#include "text/ledger_format.h"

namespace tarvelonix {

// Filled by ReadLedger; only read afterwards.
struct ExportedLedger : LedgerTables {
  std::int32_t EntryCount() const { return entries.nextEntry - 1; }
  bool IsCredit(std::int32_t k) const { return IsCreditCode(entries.code[Index(k)]); }
  // The amount of the entry in its own column.
  Amount EntryAmount(std::int32_t k) const {
    return IsCredit(k) ? entries.credit[Index(k)] : entries.debit[Index(k)];
  }
  Amount FinalBalance() const { return entries.balance[Index(EntryCount())]; }

  // Header texts as they stand in their columns, the padding blanks cut off.
  std::string_view AccountName() const;
  std::string_view AccountId() const;
  // All eight characters, as typed when the ledger was begun.
  std::string_view OpeningDate() const;

  static std::size_t Index(std::int32_t k) { return static_cast<std::size_t>(k); }
};

// A text field without the blanks that fill it on the right.
std::string_view WithoutPadding(std::string_view field);

// An amount as a plain decimal with two places: the digits the ledger writes
// for it (seven significant at the most), with a 0 before the point below one.
// A balance too large for the ledger's column, which the ledger shows as
// asterisks, is given as its single-precision value rounded to the cent.
std::string PlainAmount(Amount value);

}  // namespace tarvelonix
