// The exit statuses, the same for every companion program.
#pragma once

namespace tarvelonix {

inline constexpr int CompanionDone = 0;
// A read or a write failed; for the check, a ledger whose lines would change.
inline constexpr int CompanionFailed = 1;
// No ledger, or one that the old road refuses.
inline constexpr int CompanionRefused = 2;
// The command line is wrong.
inline constexpr int CompanionUsage = 64;

}  // namespace tarvelonix
