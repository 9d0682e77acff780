// How much of a bank's file is held: every table is sized once, so a file
// beyond a limit is refused with a message rather than read in part.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvelonix {

// A year of a busy account's downloads, and twice the entries a ledger holds.
inline constexpr std::size_t MaxBankFileBytes = 1024 * 1024;
// The file's text once converted to UTF-8: a byte of a one-byte encoding is
// at most three bytes of UTF-8 (the euro sign of Windows-1252), two bytes of
// UTF-16 at most three.
inline constexpr std::size_t MaxBankTextBytes = 3 * MaxBankFileBytes;
// Rows after the header row, blank lines not counted.
inline constexpr std::int32_t MaxBankRows = 1000;
// Fields of one row; banks give from three to about fifteen.
inline constexpr std::size_t MaxBankColumns = 32;
// --skip-row rules of one run: a pending row, a section header, a total.
inline constexpr std::size_t MaxSkipRowRules = 8;
// Bytes of one field after its quotes are taken off: a long description fits.
inline constexpr std::size_t MaxBankFieldBytes = 256;

}  // namespace tarvelonix
