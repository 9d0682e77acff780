// Ledger files the tests start from, written out by hand column by column.
#pragma once

#include <string>
#include <vector>

namespace tarvelonix::testing {

// The household account: beginning balance 500, three entries.
inline std::vector<std::string> HouseholdLedgerLines() {
  return {
      ".     ACCOUNT: HOUSEHOLD ACCOUNT   ",
      ".     ACCOUNT I.D.: ACCT 1001           ",
      ".     OPENING DATE:  01/02/89",
      ". ",
      ".                    BEGINNING BALANCE IS:                   500.00",
      ". ",
      ". ",
      ".         DATE   CHECK NO.       CREDIT          DEBT       BALANCE",
      ". ",
      ".     01/05/89    D1001             .00         45.50        454.50",
      ".     01/09/89    CDEP1         1250.00           .00       1704.50",
      ".     01/12/89    D1002             .00        304.75       1399.75",
      ". ",
      ". ",
      ".     01/12/89      TOTALS      1250.00        350.25       1399.75",
  };
}

// The nine header lines of the household account, without entries.
inline std::vector<std::string> HouseholdHeaderLines() {
  std::vector<std::string> lines = HouseholdLedgerLines();
  lines.resize(9);
  return lines;
}

// An entry line with the given columns, amounts as they stand in the file.
inline std::string EntryLineText(const std::string& date, const std::string& code,
                                 const std::string& credit, const std::string& debit,
                                 const std::string& balance = "          ") {
  return ".     " + date + "    " + code + "    " + credit + "    " + debit + "    " + balance;
}

inline std::string TotalsLineText(const std::string& date = "01/12/89") {
  return ".     " + date + "      TOTALS      1250.00        350.25       1399.75";
}

}  // namespace tarvelonix::testing
