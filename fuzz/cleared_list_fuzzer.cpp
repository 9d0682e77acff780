// LEDGER.cleared read as tarvelonix-reconcile reads it, on arbitrary bytes:
// it never crashes; a fault names a line of the text; a list that reads is
// written again by the --record composition and reads back the same, line
// for line, and that text composes to itself.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "bank/cleared_list.h"
#include "fuzz_support.h"

namespace {

using namespace tarvelonix;

ClearedList* const list = new ClearedList();
ClearedList* const again = new ClearedList();
EntryTable* const entries = new EntryTable();

bool SameLine(const ClearedLine& a, const ClearedLine& b) {
  return a.date.View() == b.date.View() && a.code.View() == b.code.View() &&
         a.amount.View() == b.amount.View() && a.clearedOn.View() == b.clearedOn.View();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzzing::AsText(data, size);
  if (const Checked<> parsed = list->Parse(text); !parsed) {
    // "LINE: reason", the line one of the text's.
    const std::string& fault = parsed.Fail().reason;
    const std::size_t colon = fault.find(": ");
    TARVELONIX_REQUIRE(colon != std::string::npos && colon > 0);
    const long line = std::stol(fault.substr(0, colon));
    long lines = 1;
    for (const char c : text) lines += c == '\n' ? 1 : 0;
    TARVELONIX_REQUIRE(line >= 1 && line <= lines);
    return 0;
  }
  entries->nextEntry = 1;
  list->FindEntries(*entries);
  const std::array<const EntryDate*, MaxLedgerLines + 1> none{};
  const std::string composed = list->Compose("H.LED", *entries, none, std::nullopt);
  TARVELONIX_REQUIRE(again->Parse(composed).Ok());
  TARVELONIX_REQUIRE(again->LineCount() == list->LineCount());
  TARVELONIX_REQUIRE(again->FromDay() == list->FromDay());
  TARVELONIX_REQUIRE(again->LastClearedDay() == list->LastClearedDay());
  for (std::int32_t i = 0; i < list->LineCount(); ++i) {
    TARVELONIX_REQUIRE(SameLine(list->Line(i), again->Line(i)));
  }
  again->FindEntries(*entries);
  TARVELONIX_REQUIRE(again->Compose("H.LED", *entries, none, std::nullopt) == composed);
  return 0;
}
