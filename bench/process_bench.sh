#!/usr/bin/env bash
# Whole-process cost of the program: scripted runs of the built binary, each
# measured for wall time (median of repeated runs), instructions (callgrind)
# and peak resident memory (GNU time), then checked against the targets:
# a full new ledger and a continued ledger each cost at most three times the
# instructions of the shortest run and at most 1 MiB more peak memory.
#
# Usage: bench/process_bench.sh [PROGRAM]   (default: build-bench/tarvelonix)
# RUNS (default 21) sets the number of timed runs of each case.
# Exits 1 when a target is missed or a run does not end as expected.
set -euo pipefail

program=${1:-build-bench/tarvelonix}
runs=${RUNS:-21}
memoryRuns=5

missing=()
command -v valgrind >/dev/null 2>&1 || missing+=(valgrind)
[ -x /usr/bin/time ] || missing+=(time)
if [ "${#missing[@]}" -gt 0 ]; then
  echo "process_bench: missing tools. On Debian install them with:  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
if [ ! -x "$program" ]; then
  echo "process_bench: no program at $program (build it with: cmake --preset bench && cmake --build --preset bench)" >&2
  exit 1
fi
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")

work=$(mktemp -d /tmp/tarvelonix-process-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"

# ---------------------------------------------------------------------------
# The typed answers. Every line ends in CR LF, as a keyboard sends it.

# One entry k: a date in M/D/YY form, a debit (two of three) or a credit.
typed_entry() {
  local k=$1
  local month=$((k % 12 + 1)) day=$((k % 28 + 1))
  if ((k % 3 == 0)); then
    printf '%d/%d/89\r\nCDEP%d\r\n%d.%02d\r\n' "$month" "$day" "$k" $((100 + k % 900)) $((k % 100))
  else
    printf '%d/%d/89\r\nD%d\r\n%d.%02d\r\n' "$month" "$day" $((1000 + k)) $((10 + k % 90)) $((k * 7 % 100))
  fi
}

# A new ledger of N entries. With 487, the last the console takes, the ledger
# is written without WRITE; with fewer, WRITE ends the entries.
typed_new_ledger() {
  local entries=$1 name=$2 k
  printf 'NEW\r\n%s\r\nHOUSEHOLD ACCOUNT\r\nACCT 1001\r\n01/02/89\r\n500.00\r\n' "$name"
  for ((k = 1; k <= entries; k++)); do typed_entry "$k"; done
  if ((entries < 487)); then printf 'WRITE\r\n'; fi
}

# ---------------------------------------------------------------------------
# The cases. Each has a typed-answers file, a setup run before every run
# (outside the measured time), the exit status it must end with and the
# number of lines its ledger must have afterwards (0: no ledger written).

declare -A caseInput caseSetup caseStatus caseLines caseLedger

add_case() {  # id input setup status ledger lines
  caseInput[$1]=$2
  caseSetup[$1]=$3
  caseStatus[$1]=$4
  caseLedger[$1]=$5
  caseLines[$1]=$6
}

for entries in 100 250 487; do
  typed_new_ledger "$entries" "NEW$entries.LED" >"new$entries.in"
  add_case "new$entries" "new$entries.in" "rm -f NEW$entries.LED" 0 "NEW$entries.LED" $((entries + 12))
done

# The old ledgers are made by the program itself: 486 entries (498 lines) and
# 487 entries (499 lines).
typed_new_ledger 486 OLD486.LED >make486.in
"$program" <make486.in >/dev/null 2>&1
typed_new_ledger 487 OLD487.LED >make487.in
"$program" <make487.in >/dev/null 2>&1
for made in OLD486.LED:498 OLD487.LED:499; do
  lines=$(wc -l <"${made%%:*}")
  if [ "$lines" != "${made##*:}" ]; then
    echo "process_bench: ${made%%:*} has $lines lines, ${made##*:} expected" >&2
    exit 1
  fi
done

# (b) the 498-line ledger reloaded, entry 487 typed, and the 499 lines
# written at once, since no further entry can be taken.
{ printf 'OLD\r\nB.LED\r\n'; typed_entry 487; } >old486.in
add_case old486 old486.in "cp OLD486.LED B.LED" 0 B.LED 499
# (b') the 499-line ledger reloaded and rewritten at once, nothing typed.
printf 'OLD\r\nB2.LED\r\n' >old487.in
add_case old487 old487.in "cp OLD487.LED B2.LED" 0 B2.LED 499
# (c) the floor: the greeting, then the end of console input at the first question.
: >floor.in
add_case floor floor.in ":" 1 "" 0

# ---------------------------------------------------------------------------
# The measurements.

check_run() {  # id status
  local id=$1 status=$2
  if [ "$status" != "${caseStatus[$id]}" ]; then
    echo "process_bench: case $id ended with status $status, ${caseStatus[$id]} expected" >&2
    exit 1
  fi
  if [ -n "${caseLedger[$id]}" ]; then
    local lines
    lines=$(wc -l <"${caseLedger[$id]}")
    if [ "$lines" != "${caseLines[$id]}" ]; then
      echo "process_bench: case $id wrote $lines lines, ${caseLines[$id]} expected" >&2
      exit 1
    fi
  fi
}

now_ns() {  # bash's clock, read without starting a process
  local t=${EPOCHREALTIME/[.,]/}
  echo "${t}000"
}

group() { sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$1"; }  # 12345678 -> 12,345,678

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

declare -A wallMs instructions peakKiB

measure() {  # id
  local id=$1 i start end status
  local -a times=()
  for ((i = 0; i < runs; i++)); do
    eval "${caseSetup[$id]}"
    start=$(now_ns)
    status=0
    "$program" <"${caseInput[$id]}" >/dev/null 2>&1 || status=$?
    end=$(now_ns)
    check_run "$id" "$status"
    times+=($((end - start)))
  done
  wallMs[$id]=$(printf '%s\n' "${times[@]}" | median | awk '{ printf "%.2f", $1 / 1e6 }')

  eval "${caseSetup[$id]}"
  status=0
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.$id" --log-file="$work/valgrind.$id" \
    "$program" <"${caseInput[$id]}" >/dev/null 2>&1 || status=$?
  check_run "$id" "$status"
  instructions[$id]=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/valgrind.$id")

  local -a peaks=()
  for ((i = 0; i < memoryRuns; i++)); do
    eval "${caseSetup[$id]}"
    status=0
    /usr/bin/time -f %M -o "$work/time.$id" "$program" <"${caseInput[$id]}" >/dev/null 2>&1 || status=$?
    check_run "$id" "$status"
    peaks+=("$(tail -n 1 "$work/time.$id")")
  done
  peakKiB[$id]=$(printf '%s\n' "${peaks[@]}" | median)
}

for id in floor new100 new250 new487 old486 old487; do measure "$id"; done

# ---------------------------------------------------------------------------
# The report.

floorIr=${instructions[floor]}
floorKiB=${peakKiB[floor]}
missed=0

echo
echo "Whole-process runs of $program"
echo "(wall time: median of $runs runs, output to /dev/null; instructions: callgrind Ir;"
echo " peak memory: median of $memoryRuns runs of GNU time's maximum resident set)"
echo
printf '%-50s %10s %15s %8s %10s %9s  %s\n' "run" "median ms" "instructions" "x floor" "peak KiB" "+KiB" "targets"
row() {  # id label checked
  local id=$1 label=$2 checked=$3 ratio extra verdict="-"
  ratio=$(awk -v a="${instructions[$id]}" -v c="$floorIr" 'BEGIN { printf "%.2f", a / c }')
  extra=$((peakKiB[$id] - floorKiB))
  if [ "$checked" = yes ]; then
    verdict=met
    if awk -v r="${instructions[$id]}" -v c="$floorIr" 'BEGIN { exit !(r > 3 * c) }'; then
      verdict="MISSED (instructions)"
      missed=1
    fi
    if ((extra > 1024)); then
      verdict="MISSED (memory)"
      missed=1
    fi
  fi
  printf '%-50s %10s %15s %8s %10s %9s  %s\n' "$label" "${wallMs[$id]}" \
    "$(group "${instructions[$id]}")" "$ratio" "${peakKiB[$id]}" "+$extra" "$verdict"
}
row new487 "(a)  new ledger, 487 entries typed (499 lines)" yes
row old486 "(b)  old 498-line ledger + 1 typed entry -> 499" yes
row old487 "(b') old 499-line ledger, rewritten at once" yes
row floor "(c)  floor: greeting, then end of input (exit 1)" no
echo
echo "Targets: (a), (b) and (b') at most 3 x the floor's instructions and at most 1024 KiB above its peak memory."

echo
echo "Growth with the number of entries (new ledgers):"
printf '%8s %15s %15s %17s\n' "entries" "instructions" "above floor" "per entry"
for entries in 100 250 487; do
  id=new$entries
  above=$((instructions[$id] - floorIr))
  printf '%8d %15s %15s %17s\n' "$entries" "$(group "${instructions[$id]}")" \
    "$(group "$above")" "$(group $((above / entries)))"
done
slope1=$(((instructions[new250] - instructions[new100]) / 150))
slope2=$(((instructions[new487] - instructions[new250]) / 237))
echo "Instructions per added entry: $(group "$slope1") from 100 to 250, $(group "$slope2") from 250 to 487."

if ((missed)); then
  echo
  echo "A target was missed."
  exit 1
fi
