#!/usr/bin/env bash
# The bank programs month after month, in instructions (callgrind Ir, the
# stable measure), beside the CSV export of the same full ledger:
#   (g) tarvelonix-reconcile of a full ledger (487 entries) against its
#       487-row statement with a cleared list of 400 entries: at most 2 x the
#       export's instructions;
#   (h) the reconcile's worst case, 999 rows of one amount against 486
#       entries of it (513 rows without an entry, each searched for one): at
#       most 3 x the plain reconcile (i), the same ledger against its own
#       statement with no cleared list;
#   (j) tarvelonix-import --continue of the full ledger's own statement (every
#       row left out, each told), and (k) the same with the cleared list of
#       400: each at most 2 x the export's instructions.
# And the import's peak memory (maximum resident set, /usr/bin/time %M):
#   (m) tarvelonix-import --from --through of one month of a 500,000-row
#       download (about 16 MB, read as a stream) at most 2 x that of (l) the
#       import of the 487-row file.
#
# Usage: bench/bank_bench.sh [BUILD]   (default: build-bench)
# Exits 1 when a target is missed or a run does not end as expected.
set -euo pipefail

build=${1:-build-bench}
command -v valgrind >/dev/null 2>&1 || {
  echo "bank_bench: valgrind missing: bash scripts/install-deps bench installs it" >&2
  exit 1
}
build=$(cd "$build" && pwd)
program=$build/tarvelonix
exporter=$build/tarvelonix-export
importer=$build/tarvelonix-import
reconciler=$build/tarvelonix-reconcile
for binary in "$program" "$exporter" "$importer" "$reconciler"; do
  [ -x "$binary" ] || {
    echo "bank_bench: no $binary" >&2
    exit 1
  }
done
work=$(mktemp -d /tmp/tarvelonix-bank-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"

group() { sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# A day of the year 1990 and on, as YYYY-MM-DD, from a day count.
day() { date -u -d "1990-01-01 +$1 days" +%Y-%m-%d; }

# The full ledger and its statement: two of three rows a check paid, the
# third a deposit, one row a day.
{
  printf 'Date,Description,Check number,Amount,Balance\r\n'
  balance=50000
  for ((k = 1; k <= 487; k++)); do
    if ((k % 3 == 0)); then
      cents=$((10000 + k * 7 % 90000)) check=""
    else
      cents=$((-(1000 + k * 13 % 9000))) check=$((1000 + k))
    fi
    balance=$((balance + cents))
    sign="" abs=$cents
    if ((cents < 0)); then sign="-" abs=$((-cents)); fi
    printf '%s,"Shop, %d",%s,%s%d.%02d,%d.%02d\r\n' "$(day "$k")" "$k" "$check" "$sign" \
      $((abs / 100)) $((abs % 100)) $((balance / 100)) $((balance % 100))
  done
} >bank487.csv
"$importer" --new --account-name HOUSEHOLD --account-id ACCT1001 --opening-date 01/01/90 \
  --beginning-balance 500 bank487.csv >full.answers
"$program" FULL.LED <full.answers >/dev/null
# 400 entries cleared: the statement's first 400 rows recorded.
cp FULL.LED CLEARED.LED
"$reconciler" --record --through "$(day 400)" CLEARED.LED bank487.csv >/dev/null
cleared=$(grep -c ' cleared ' CLEARED.LED.cleared)

# 486 entries of D 10.00, one a day; 999 rows of -10.00, two a day over the same days.
{
  printf 'Date,Description,Amount\n'
  for ((k = 1; k <= 486; k++)); do printf '%s,Fare,-10.00\n' "$(day "$k")"; done
} >same486.csv
"$importer" --new --account-name FARES --account-id ACCT1002 --opening-date 01/01/90 \
  --beginning-balance 100000 same486.csv >same.answers
"$program" SAME.LED <same.answers >/dev/null
{
  printf 'Date,Description,Amount\n'
  for ((k = 0; k < 999; k++)); do printf '%s,Fare,-10.00\n' "$(day $((1 + k / 2)))"; done
} >same999.csv

# 500,000 rows from 1969 on, fourteen a day; --from and --through take
# March 2024 (434 rows) of them.
awk 'BEGIN {
  split("31 28 31 30 31 30 31 31 30 31 30 31", days, " ")
  y = 1969; m = 1; d = 1
  print "Date,Description,Amount"
  for (i = 0; i < 500000; i++) {
    if (i > 0 && i % 14 == 0) {
      leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0
      if (++d > days[m] + (m == 2 && leap)) { d = 1; if (++m > 12) { m = 1; y++ } }
    }
    cents = (i % 997 + 1) * 37 % 50000 + 1
    printf "%04d-%02d-%02d,ROW%d,%s%d.%02d\n", y, m, d, i, (i % 5 == 0 ? "" : "-"), cents / 100, cents % 100
  }
}' >bank500k.csv
new_ledger="--new --account-name HOUSEHOLD --account-id ACCT1001 --opening-date 01/01/90 --beginning-balance 500"
peak() {  # command...: the peak resident set in KiB
  /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null 2>&1 || {
    echo "bank_bench: $* failed" >&2
    exit 1
  }
  cat "$work/peak"
}
# shellcheck disable=SC2086
peak487=$(peak "$importer" $new_ledger bank487.csv)
# shellcheck disable=SC2086
peak500k=$(peak "$importer" $new_ledger --from 2024-03-01 --through 2024-03-31 bank500k.csv)

declare -A command expected instructions
command[g]="$reconciler CLEARED.LED bank487.csv"
expected[g]=0
command[h]="$reconciler SAME.LED same999.csv"
expected[h]=1
command[i]="$reconciler FULL.LED bank487.csv"
expected[i]=0
command[j]="$importer --continue FULL.LED bank487.csv"
expected[j]=0
command[k]="$importer --continue CLEARED.LED bank487.csv"
expected[k]=0
command[f]="$exporter FULL.LED"
expected[f]=0
for id in f g h i j k; do
  status=0
  eval "${command[$id]}" >/dev/null 2>&1 || status=$?
  if [ "$status" != "${expected[$id]}" ]; then
    echo "bank_bench: ($id) ${command[$id]} ended with status $status, ${expected[$id]} expected" >&2
    exit 1
  fi
  eval "valgrind --tool=callgrind --callgrind-out-file=$work/callgrind.$id --log-file=$work/valgrind.$id ${command[$id]}" \
    >/dev/null 2>&1 || true
  instructions[$id]=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/valgrind.$id")
done

echo
echo "The bank programs (instructions: callgrind Ir):"
printf '%-62s %13s %8s\n' "run" "instructions" "ratio"
printf '%-62s %13s %8s\n' "(f) tarvelonix-export, 487 entries" "$(group "${instructions[f]}")" ""
printf '%-62s %13s %8s\n' "(g) reconcile, 487 rows, a cleared list of $cleared (x export)" \
  "$(group "${instructions[g]}")" "$(ratio "${instructions[g]}" "${instructions[f]}")"
printf '%-62s %13s %8s\n' "(i) reconcile, 487 rows, no cleared list (x export)" \
  "$(group "${instructions[i]}")" "$(ratio "${instructions[i]}" "${instructions[f]}")"
printf '%-62s %13s %8s\n' "(h) reconcile, 999 rows of one amount, 486 entries (x (i))" \
  "$(group "${instructions[h]}")" "$(ratio "${instructions[h]}" "${instructions[i]}")"
printf '%-62s %13s %8s\n' "(j) import --continue, 487 rows all left out (x export)" \
  "$(group "${instructions[j]}")" "$(ratio "${instructions[j]}" "${instructions[f]}")"
printf '%-62s %13s %8s\n' "(k) the same, with the cleared list of $cleared (x export)" \
  "$(group "${instructions[k]}")" "$(ratio "${instructions[k]}" "${instructions[f]}")"

echo
echo "The import's peak memory (maximum resident set):"
printf '%-62s %13s %8s\n' "run" "KiB" "ratio"
printf '%-62s %13s %8s\n' "(l) import --new, 487 rows" "$(group "$peak487")" ""
printf '%-62s %13s %8s\n' "(m) import --from --through, 500,000 rows (x (l))" "$(group "$peak500k")" \
  "$(ratio "$peak500k" "$peak487")"

missed=0
if ! awk -v r="$(ratio "$peak500k" "$peak487")" 'BEGIN { exit !(r <= 2) }'; then
  echo "MISSED: (m) the import of 500,000 rows against 487 rows in memory: $(ratio "$peak500k" "$peak487") (at most 2)"
  missed=1
fi
check() {  # id base limit label
  local r
  r=$(ratio "${instructions[$1]}" "${instructions[$2]}")
  awk -v r="$r" -v l="$3" 'BEGIN { exit !(r <= l) }' || {
    echo "MISSED: $4: $r (at most $3)"
    missed=1
  }
}
check g f 2 "(g) the reconcile with a cleared list against the export"
check h i 3 "(h) the same-amount reconcile against the plain one"
check j f 2 "(j) the import --continue against the export"
check k f 2 "(k) the import --continue with a cleared list against the export"
exit "$missed"
