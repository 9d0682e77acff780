// The code of an imported row: letter, then what the field can hold whole.
#include "bank/bank_code.h"

#include <gtest/gtest.h>

namespace tarvelonix {
namespace {

TEST(BankCode, TakesTheFirstSixCharactersThatCanStandInTheLedger) {
  struct Case {
    char letter;
    std::string source;
    std::string code;
  };
  const Case cases[] = {
      {'D', "1007", "D1007  "},
      {'D', "CHK1007", "DCHK100"},
      {'C', "  ATM  WITHDRAWAL", "CATM  W"},
      {'C',
       "AB\tC\x01"
       "D\x7f"
       "EFG",
       "CABCDEF"},
      {'D', "Caf\xc3\xa9 Noir", "DCaf\xc3\xa9 "},  // the accent is whole within six bytes
      {'D', "Cafe\xc3\xa9", "DCafe\xc3\xa9"},
      {'D', "Cafes\xc3\xa9", "DCafes "},  // would not fit whole: left out
      {'C',
       "\xe2\x82\xac"
       "100",
       "C\xe2\x82\xac"
       "100"},
      {'C',
       "\xff\xfe"
       "AB",
       "CAB    "},  // no UTF-8: left out
      {'C',
       "\xc2\x85"
       "AB",
       "CAB    "},  // a C1 control
      {'C', "", "C      "},
      {'D', "AB  ", "DAB    "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(BankCode(c.letter, c.source).View(), c.code);
  }
}

}  // namespace
}  // namespace tarvelonix
