#!/usr/bin/env bash
# scripts/check-layers on a small tree of src/ folders with one include planted
# at a time: each include, in quotes or in angle brackets, that runs up a
# layer, sideways into another program or out of the known folders fails the
# check and is named, as does a test for EINTR outside the one retry; the
# includes that run downward, and the system's headers, pass. Usage: check_layers_test.sh SCRIPT
set -uo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAILED: $case_name: $1"
  failures=$((failures + 1))
}

# A tree with one file in each folder, every include downward.
make_tree() {
  rm -rf "$work/src"
  mkdir -p "$work/src"/{text,system,checks,ledger,dialogue,companion,bank,export,check,import}
  echo '#include <string>' >"$work/src/text/text_field.h"
  echo '#include "text/text_field.h"' >"$work/src/system/console.h"
  printf '#include "system/console.h"\n#include "text/text_field.h"\n' >"$work/src/checks/entry_date.h"
  echo '#include "checks/entry_date.h"' >"$work/src/ledger/ledger_reading.h"
  echo '#include "ledger/ledger_reading.h"' >"$work/src/dialogue/reload.h"
  echo '#include "ledger/ledger_reading.h"' >"$work/src/companion/front.h"
  echo '#include "companion/front.h"' >"$work/src/bank/bank_file.h"
  printf '#include "companion/front.h"\n#include "export/csv_writer.h"\n' >"$work/src/export/csv_writer.cpp"
  echo '' >"$work/src/export/csv_writer.h"
  echo '#include "ledger/ledger_reading.h"' >"$work/src/check/check_program.cpp"
  echo '#include "bank/bank_file.h"' >"$work/src/import/import_program.cpp"
  printf '#include "dialogue/reload.h"\n#include "system/console.h"\n' >"$work/src/main.cpp"
}

run() {
  bash "$script" "$work/src" >"$work/out" 2>&1
  status=$?
}

# plant FILE LINE: the line added at the end of the file under src/.
plant() { echo "$2" >>"$work/src/$1"; }

case_name="a tree whose includes all run downward passes"
make_tree
run
[ "$status" -eq 0 ] || fail "status $status: $(cat "$work/out")"
[ -s "$work/out" ] && fail "it printed: $(cat "$work/out")"

# file | planted include | what the message must say
while IFS='|' read -r file include expected; do
  case_name="$file: $include"
  make_tree
  plant "$file" "$include"
  run
  [ "$status" -eq 1 ] || fail "status $status, not 1"
  grep -qF -- "$expected" "$work/out" || fail "no \"$expected\" in: $(cat "$work/out")"
  [ "$(wc -l <"$work/out")" -eq 1 ] || fail "more than the one fault told: $(cat "$work/out")"
done <<'CASES'
text/text_field.h|#include "dialogue/reload.h"|src/text/text_field.h:2: includes dialogue/reload.h: text may include only itself
system/console.h|#include "checks/entry_date.h"|src/system/console.h:2: includes checks/entry_date.h: system may include only itself and text
checks/entry_date.h|  #  include "ledger/ledger_reading.h"|src/checks/entry_date.h:3: includes ledger/ledger_reading.h
ledger/ledger_reading.h|#include "companion/front.h"|includes companion/front.h: ledger may include only itself
companion/front.h|#include "export/csv_writer.h"|includes export/csv_writer.h: companion may include only itself
export/csv_writer.cpp|#include "check/check_program.h"|src/export/csv_writer.cpp:3: includes check/check_program.h: export may include only itself
import/import_program.cpp|#include "export/csv_writer.h"|includes export/csv_writer.h: import may include
main.cpp|#include "export/csv_writer.h"|src/main.cpp:3: includes export/csv_writer.h: tarvelonix may include
dialogue/reload.h|#include "records/console.h"|src/dialogue/reload.h:2: includes records/console.h, from no folder of the layers
text/text_field.h|#include <dialogue/reload.h>|src/text/text_field.h:2: includes dialogue/reload.h: text may include only itself
import/import_program.cpp|#include <check/check_program.h>|src/import/import_program.cpp:2: includes check/check_program.h: import may include
ledger/ledger_reading.h|#include <../dialogue/reload.h>|src/ledger/ledger_reading.h:2: includes ../dialogue/reload.h, from no folder of the layers
system/console.h|  if (errno == EINTR) return;|src/system/console.h:2: tests for EINTR
CASES

case_name="a folder the layers do not know"
make_tree
mkdir -p "$work/src/misc"
echo '#include "text/text_field.h"' >"$work/src/misc/helper.h"
run
[ "$status" -eq 1 ] || fail "status $status, not 1"
grep -qF "src/misc/helper.h: the folder misc has no place among the layers" "$work/out" ||
  fail "not named: $(cat "$work/out")"

case_name="the system's headers, and an include or EINTR written in a comment, pass"
make_tree
plant text/text_field.h '// #include "dialogue/reload.h" would run up a layer'
plant text/text_field.h '#include <sys/stat.h>'
plant text/text_field.h '#include <string_view>'
plant system/console.h 'int Read();  // taken again by Retrying on EINTR'
run
[ "$status" -eq 0 ] || fail "status $status: $(cat "$work/out")"

case_name="EINTR in the one retry passes"
make_tree
plant system/system_calls.h '  if (!(result < 0 && errno == EINTR)) return result;'
run
[ "$status" -eq 0 ] || fail "status $status: $(cat "$work/out")"

[ "$failures" -eq 0 ] && echo "check-layers: every case as expected"
[ "$failures" -eq 0 ]
