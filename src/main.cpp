// Starts one run of the ledger dialogue on the real console.
#include <iostream>

#include "records/console.h"

int main() {
  tarvelonix::Console console(std::cin, std::cout, false);
  console.WriteIndentedLine({"WELCOME TO TARVELONIX 1.0"});
  console.FinishRun();
  return 0;
}
