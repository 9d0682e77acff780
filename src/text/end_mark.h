// Ctrl-Z, the end mark of a text: with NULs at the very end of a file it is no
// content, a line of typed answers that ends in it ends the input, and typed
// at the console it ends what is typed.
#pragma once

namespace tarvelonix {

inline constexpr char CtrlZ = 26;

}  // namespace tarvelonix
