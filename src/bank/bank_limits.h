// How much of a bank's file is read and held: a file is read as a stream
// through fixed buffers, so its size is bounded only by these limits, and the
// rows kept of it by the tables sized once; a file beyond a limit is refused
// with a message rather than read in part.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvelonix {

// A decade of a busy account's downloads.
inline constexpr std::size_t MaxBankFileBytes = 64 * 1024 * 1024;
// Rows of the file after the header row, blank lines not counted.
inline constexpr std::int32_t MaxBankFileRows = 500000;
// The bytes taken from the file at a time, and their converted text: a byte
// of a one-byte encoding is at most three bytes of UTF-8 (the euro sign of
// Windows-1252), two bytes of UTF-16 at most three.
inline constexpr std::size_t BankReadBytes = 64 * 1024;
inline constexpr std::size_t BankTextPieceBytes = 4 * BankReadBytes;
// Rows held once chosen (by --from, --through, the rules that pass rows
// over): twice the entries a ledger holds.
inline constexpr std::int32_t MaxBankRows = 1000;
// Fields of one row; banks give from three to about fifteen.
inline constexpr std::size_t MaxBankColumns = 32;
// --skip-row rules of one run: a pending row, a section header, a total.
inline constexpr std::size_t MaxSkipRowRules = 8;
// Bytes of one field after its quotes are taken off: a long description fits.
inline constexpr std::size_t MaxBankFieldBytes = 256;
// The text the held rows may need: every field of every row at its longest,
// the header's and the row being read besides.
inline constexpr std::size_t MaxBankTextBytes =
    (static_cast<std::size_t>(MaxBankRows) + 2) * MaxBankColumns * MaxBankFieldBytes;
// --skip-end N: lines at the file's end passed over (a number of four digits).
inline constexpr std::int32_t MaxSkipEndRows = 9999;

}  // namespace tarvelonix
