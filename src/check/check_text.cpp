// The shared text steps of the check.
#include "check/check_text.h"

#include "text/ledger_format.h"

namespace tarvelonix {

// Cuts lines into columns and trims them for the rest of the check, counting columns from 1.
// Functions that return a view point into the text they were given, which must outlive the result;
// those that return a string own it. FieldText and LooksLikeEntry rest on At, which reads blanks
// past a line's end.
std::string_view WithoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  return text;
}

std::string_view WithoutBlanksAtTheEnd(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

std::string_view HeldLine(const LedgerTables& tables, std::int32_t j) {
  if (j < 1 || j > tables.buffer.lineCount) return {};
  return WithoutTrailingBlanks(tables.buffer.lines[static_cast<std::size_t>(j)].View());
}

std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted.append(text).push_back('"');
  return quoted;
}

std::string Character(char c) {
  const auto code = static_cast<unsigned char>(c);
  // The unsigned value keeps high bytes positive where char is signed: byte 0xE9 is told as 233,
  // not -23.
  if (code > ' ' && code < 127) return std::string("'") + c + "'";
  if (c == '\t') return "a tab";
  return "a byte of code " + std::to_string(code);
}

std::string_view Columns(std::string_view line, std::size_t first, std::size_t width) {
  // Keeps substr from throwing when the line is too short: column 6 of a five-character line gives
  // an empty view.
  if (first - 1 >= line.size()) return {};
  return line.substr(first - 1, width);
}

char At(std::string_view line, std::size_t column) {
  return column <= line.size() ? line[column - 1] : ' ';
}

std::string FieldText(std::string_view line, std::size_t first, std::size_t last) {
  std::string text;
  for (std::size_t column = first; column <= last; ++column) text += At(line, column);
  // Copied into a string because the trimmed view points into the local text.
  return std::string(Trimmed(text));
}

bool LooksLikeEntry(std::string_view line) {
  TransactionCode code;
  code.Assign(Columns(line, EntryCodeColumn, EntryCodeWidth));
  return IsEntryCode(code) && At(line, EntryDateColumn + 2) == '/' &&
         At(line, EntryDateColumn + 5) == '/';
}

}  // namespace tarvelonix
