// The format's header order is the one the writer follows and the reading
// relies on: each of the nine lines of a new ledger is the line of its kind.
#include "text/ledger_format.h"

#include <gtest/gtest.h>

#include "support/scripted_run.h"
#include "support/temp_folder.h"
#include "text/ledger_lines.h"

namespace tarvelonix::testing {
namespace {

TEST(LedgerFormat, NewLedgerHeaderFollowsTheNamedOrder) {
  TempFolder folder;
  ASSERT_EQ(
      RunDialogue(Typed({"NEW", "G.LED", "AN ACCOUNT", "AN ID", "1/2/89", "12.5", "WRITE"})).status,
      0);
  LedgerLineValues values;
  std::string expected;
  for (const LineKind kind : HeaderLineKinds) {
    values.text.Assign(kind == LineKind::AccountLine ? "AN ACCOUNT" : "AN ID");
    values.date.Assign("1/2/89");
    values.balance = 12.5f;
    expected += std::string(FormatLedgerLine(kind, values).View()) + "\r\n";
  }
  const std::string written = folder.ReadFile("G.LED");
  EXPECT_EQ(written.substr(0, expected.size()), expected);
  // The lines the reading takes its values from stand where the format says.
  EXPECT_EQ(written.find("1/2/89"),
            std::string(".     ACCOUNT: AN ACCOUNT          \r\n").size() +
                std::string(".     ACCOUNT I.D.: AN ID               \r\n").size() +
                OpeningDateColumn - 1);
}

}  // namespace
}  // namespace tarvelonix::testing
