#!/usr/bin/env bash
# Whole-process cost of the program beside its no-logic twin (bench/twin.cpp):
# the same scripted runs of both built binaries, side by side and alternately,
# each measured for instructions (callgrind), wall time (median of repeated
# runs), peak resident memory (GNU time) and write calls (strace, where
# present), every figure printed as a ratio to the twin's, then checked
# against the targets:
#   (a) a new ledger of 487 typed entries and (b') the rewrite of a full
#       ledger: at most 1.25 x the twin's instructions and 1.3 x its wall median;
#   each entry at most 1,500 instructions above the floor (c), from 100 to 487
#   entries alike;
#   (c) greeting then end of input: at most 2,000,000 instructions; the
#       program's own start-up work, its instructions up to the greeting less
#       the twin's up to its first output, at most 40,000;
#   (a) at most 20 writes to the standard output; (a), (b') and (c) at most
#       256 KiB more peak memory than the twin.
# Then the companion programs on the full ledger of 487 entries (499 lines),
# measured the same way (instructions and wall median) beside the CSV export:
#   tarvelonix-check at most 2 x tarvelonix-export's instructions and wall;
#   tarvelonix-export --format answers at most the CSV export's instructions
#   and wall (the wall within 5 %, the spread of medians of runs this short);
#   (g) the import's answers replayed with --replay: at most the instructions
#       of the same answers replayed plainly, and its wall within 5 %;
#   (d) tarvelonix-import of a 487-row bank file and (e) tarvelonix-reconcile
#       of a full ledger against a 487-row statement: each at most 2 x the
#       instructions and 2 x the wall median of (f) tarvelonix-export of the
#       full ledger.
#
# Usage: bench/process_bench.sh [BUILD]   (default: build-bench)
# RUNS (default 21) sets the number of timed runs of each case and side.
# Exits 1 when a target is missed or a run does not end as expected.
set -euo pipefail

build=${1:-build-bench}
runs=${RUNS:-21}
memoryRuns=5

missing=()
command -v valgrind >/dev/null 2>&1 || missing+=(valgrind)
[ -x /usr/bin/time ] || missing+=(time)
if [ "${#missing[@]}" -gt 0 ]; then
  echo "process_bench: ${missing[*]} missing: bash scripts/install-deps bench installs them" >&2
  exit 1
fi
haveStrace=0
command -v strace >/dev/null 2>&1 && haveStrace=1
build=$(cd "$build" && pwd)
program=$build/tarvelonix
twin=$build/bench/tarvelonix_twin
recorder=$build/bench/tarvelonix_twin_script
exporter=$build/tarvelonix-export
checker=$build/tarvelonix-check
importer=$build/tarvelonix-import
reconciler=$build/tarvelonix-reconcile
for binary in "$program" "$twin" "$recorder" "$exporter" "$checker" "$importer" "$reconciler"; do
  if [ ! -x "$binary" ]; then
    echo "process_bench: no $binary (build it with: cmake --preset bench && cmake --build --preset bench)" >&2
    exit 1
  fi
done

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
# number of lines its ledger must have afterwards (0: no ledger written). The
# twin's script for a case is recorded from the program's own dialogue.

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
# The twin's scripts, and a first run of both sides whose bytes must agree.

ids=(floor new100 new250 new487 old486 old487)
for id in "${ids[@]}"; do
  eval "${caseSetup[$id]}"
  "$recorder" "$work/$id.script" ${caseLedger[$id]} <"${caseInput[$id]}"
  for side in program twin; do
    eval "${caseSetup[$id]}"
    status=0
    if [ $side = program ]; then
      "$program" <"${caseInput[$id]}" >"$work/$id.$side.out" 2>"$work/$id.$side.err" || status=$?
    else
      "$twin" "$work/$id.script" <"${caseInput[$id]}" >"$work/$id.$side.out" 2>"$work/$id.$side.err" || status=$?
    fi
    [ -z "${caseLedger[$id]}" ] || cp "${caseLedger[$id]}" "$work/$id.$side.ledger"
    echo "$status" >"$work/$id.$side.status"
  done
  for part in out err status ${caseLedger[$id]:+ledger}; do
    if ! cmp -s "$work/$id.program.$part" "$work/$id.twin.$part"; then
      echo "process_bench: case $id: the twin's $part differs from the program's" >&2
      exit 1
    fi
  done
done

# ---------------------------------------------------------------------------
# The measurements, program and twin alternately.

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

run_side() {  # side id [wrapper...]: one run, standard output to /dev/null
  local side=$1 id=$2
  shift 2
  if [ "$side" = program ]; then
    "$@" "$program" <"${caseInput[$id]}" >/dev/null 2>&1
  else
    "$@" "$twin" "$work/$id.script" <"${caseInput[$id]}" >/dev/null 2>&1
  fi
}

declare -A wallMs instructions peakKiB stdoutWrites allWrites beforeGreeting

writeCalls=write,writev,pwrite64,pwritev2
count_writes() {  # trace [fd]: the write calls in an strace log, to `fd` or to any
  grep -c -E "^([0-9]+ +)?(writev?|pwrite64|pwritev2)\\(${2:+$2,}" "$1" || true
}

measure() {  # id
  local id=$1 i side start end status
  declare -A times=([program]="" [twin]="")
  for ((i = 0; i < runs; i++)); do
    for side in program twin; do
      eval "${caseSetup[$id]}"
      start=$(now_ns)
      status=0
      run_side $side "$id" || status=$?
      end=$(now_ns)
      check_run "$id" "$status"
      times[$side]+=" $((end - start))"
    done
  done
  for side in program twin; do
    wallMs[$id.$side]=$(printf '%s\n' ${times[$side]} | median | awk '{ printf "%.3f", $1 / 1e6 }')

    eval "${caseSetup[$id]}"
    status=0
    run_side $side "$id" valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.$id.$side" \
      --log-file="$work/valgrind.$id.$side" || status=$?
    check_run "$id" "$status"
    instructions[$id.$side]=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/valgrind.$id.$side")

    local -a peaks=()
    for ((i = 0; i < memoryRuns; i++)); do
      eval "${caseSetup[$id]}"
      status=0
      run_side $side "$id" /usr/bin/time -f %M -o "$work/time.$id.$side" || status=$?
      check_run "$id" "$status"
      peaks+=("$(tail -n 1 "$work/time.$id.$side")")
    done
    peakKiB[$id.$side]=$(printf '%s\n' "${peaks[@]}" | median)

    stdoutWrites[$id.$side]=n/a
    allWrites[$id.$side]=n/a
    if ((haveStrace)); then
      eval "${caseSetup[$id]}"
      status=0
      run_side $side "$id" strace -f -qq -e trace=$writeCalls -o "$work/strace.$id.$side" || status=$?
      check_run "$id" "$status"
      stdoutWrites[$id.$side]=$(count_writes "$work/strace.$id.$side" 1)
      allWrites[$id.$side]=$(count_writes "$work/strace.$id.$side")
    fi
  done
}

for id in "${ids[@]}"; do measure "$id"; done

# (c) once more on each side, its instructions counted up to the greeting
# alone: the program's up to the dialogue, the twin's up to its first output.
# The fatal stop at the end of input and the rest of the run are left out.
count_before() {  # side symbol: the instructions before the first call of `symbol`
  local side=$1 symbol=$2 status=0
  rm -f "$work/callgrind.greeting.$side"*
  run_side "$side" floor valgrind --tool=callgrind --dump-before="$symbol" \
    --callgrind-out-file="$work/callgrind.greeting.$side" --log-file="$work/valgrind.greeting.$side" ||
    status=$?
  check_run floor "$status"
  if [ ! -f "$work/callgrind.greeting.$side.1" ]; then
    echo "process_bench: $side: no call of $symbol, so no count up to the greeting" >&2
    exit 1
  fi
  beforeGreeting[$side]=$(sed -n 's/^summary: *//p' "$work/callgrind.greeting.$side.1")
}
count_before program 'tarvelonix::LedgerDialogue*'
count_before twin 'tarvelonix::StandardOutputBuffer::xsputn*'

# (a) once more with the standard output a pipe, as when another program reads
# the dialogue: the writes it takes.
pipeWrites=n/a
if ((haveStrace)); then
  eval "${caseSetup[new487]}"
  strace -f -qq -e trace=$writeCalls -o "$work/strace.pipe" "$program" <"${caseInput[new487]}" 2>/dev/null |
    cat >/dev/null
  pipeWrites=$(count_writes "$work/strace.pipe" 1)
fi

# ---------------------------------------------------------------------------
# The companions: (d) the import of a 487-row bank file, (e) the reconcile of
# the full ledger it makes against the same file as the statement, (f) the
# export of that ledger, each run alone (no twin: the export is the yardstick).

{
  printf 'Date,Description,Check number,Amount,Balance\r\n'
  balance=50000
  for ((k = 1; k <= 487; k++)); do
    # Two of three rows a check paid, the third a deposit without a number.
    if ((k % 3 == 0)); then
      cents=$((10000 + k * 7 % 90000)) check=""
    else
      cents=$((-(1000 + k * 13 % 9000))) check=$((1000 + k))
    fi
    balance=$((balance + cents))
    sign="" abs=$cents
    if ((cents < 0)); then sign="-" abs=$((-cents)); fi
    printf '%04d-%02d-%02d,"Shop, %d",%s,%s%d.%02d,%d.%02d\r\n' $((1990 + k / 336)) $((k / 28 % 12 + 1)) \
      $((k % 28 + 1)) "$k" "$check" "$sign" $((abs / 100)) $((abs % 100)) \
      $((balance / 100)) $((balance % 100))
  done
} >bank487.csv
bankArgs=(--new --account-name HOUSEHOLD --account-id ACCT1001 --opening-date 01/01/90
  --beginning-balance 500 bank487.csv)
"$importer" "${bankArgs[@]}" >bank487.answers
rm -f FULL.LED
"$program" FULL.LED <bank487.answers >/dev/null
if [ "$(wc -l <FULL.LED)" != 499 ]; then
  echo "process_bench: the imported ledger FULL.LED has $(wc -l <FULL.LED) lines, 499 expected" >&2
  exit 1
fi

declare -A bankCommand bankStatus
bankCommand[import]="$importer ${bankArgs[*]}"
bankStatus[import]=0
bankCommand[reconcile]="$reconciler FULL.LED bank487.csv"
bankStatus[reconcile]=0
bankCommand[export]="$exporter FULL.LED"
bankStatus[export]=0

measure_bank() {  # id
  local id=$1 i start end status
  local times=""
  for ((i = 0; i < runs; i++)); do
    start=$(now_ns)
    status=0
    eval "${bankCommand[$id]}" >/dev/null 2>&1 || status=$?
    end=$(now_ns)
    if [ "$status" != "${bankStatus[$id]}" ]; then
      echo "process_bench: $id ended with status $status, ${bankStatus[$id]} expected" >&2
      exit 1
    fi
    times+=" $((end - start))"
  done
  wallMs[$id.bank]=$(printf '%s\n' $times | median | awk '{ printf "%.3f", $1 / 1e6 }')
  eval "valgrind --tool=callgrind --callgrind-out-file=$work/callgrind.$id --log-file=$work/valgrind.$id ${bankCommand[$id]}" \
    >/dev/null 2>&1 || true
  instructions[$id.bank]=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/valgrind.$id")
}
for id in import reconcile export; do measure_bank "$id"; done

# (g) the import's answers of a full ledger replayed as a script (--replay)
# beside the same answers replayed plainly: counting the answers' lines and
# taking each one once costs no more than the plain dialogue.
measure_replay() {  # id arguments...
  local id=$1 i start end status
  shift
  local times=""
  for ((i = 0; i < runs; i++)); do
    rm -f R.LED
    start=$(now_ns)
    status=0
    "$program" "$@" R.LED <bank487.answers >/dev/null 2>&1 || status=$?
    end=$(now_ns)
    if [ "$status" != 0 ] || [ "$(wc -l <R.LED)" != 499 ]; then
      echo "process_bench: replay $id ended with status $status, or wrote no 499 lines" >&2
      exit 1
    fi
    times+=" $((end - start))"
  done
  wallMs[$id.replay]=$(printf '%s\n' $times | median | awk '{ printf "%.3f", $1 / 1e6 }')
  rm -f R.LED
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.$id" --log-file="$work/valgrind.$id" \
    "$program" "$@" R.LED <bank487.answers >/dev/null 2>&1 || true
  instructions[$id.replay]=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/valgrind.$id")
}
measure_replay plain
measure_replay strict --replay

# ---------------------------------------------------------------------------
# The report.

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b + 0 == 0) print "-"; else printf "%.2f", a / b }'; }

missed=0
miss() {
  echo "MISSED: $*"
  missed=1
}

echo
echo "Whole-process runs of $program beside its twin $twin"
echo "(instructions: callgrind Ir; wall: median of $runs runs of each, alternately, output to"
echo " /dev/null; peak memory: median of $memoryRuns runs of GNU time's maximum resident set;"
echo " writes: write, writev and pwritev2 calls to the standard output, and to any file, under strace)"
echo
printf '%-44s %13s %6s %9s %6s %8s %7s %11s %11s\n' "run" "instructions" "x twin" "wall ms" \
  "x twin" "peak KiB" "+KiB" "out writes" "all writes"
row() {  # id label
  local id=$1 label=$2
  printf '%-44s %13s %6s %9s %6s %8s %7s %11s %11s\n' "$label" \
    "$(group "${instructions[$id.program]}")" "$(ratio "${instructions[$id.program]}" "${instructions[$id.twin]}")" \
    "${wallMs[$id.program]}" "$(ratio "${wallMs[$id.program]}" "${wallMs[$id.twin]}")" \
    "${peakKiB[$id.program]}" "+$((peakKiB[$id.program] - peakKiB[$id.twin]))" \
    "${stdoutWrites[$id.program]}/${stdoutWrites[$id.twin]}" "${allWrites[$id.program]}/${allWrites[$id.twin]}"
  printf '%-44s %13s %6s %9s %6s %8s\n' "      twin" "$(group "${instructions[$id.twin]}")" "" \
    "${wallMs[$id.twin]}" "" "${peakKiB[$id.twin]}"
}
row new487 "(a)  new ledger, 487 entries typed"
row old486 "(b)  old 498-line ledger + 1 typed entry"
row old487 "(b') old 499-line ledger, rewritten at once"
row floor "(c)  greeting, then end of input (exit 1)"
row new100 "     new ledger, 100 entries"
row new250 "     new ledger, 250 entries"
echo "(a) with the standard output a pipe: $pipeWrites writes to it."

echo
floorIr=${instructions[floor.program]}
echo "Instructions per entry above the floor (c) (new ledgers):"
printf '%8s %15s %15s %12s\n' "entries" "instructions" "above floor" "per entry"
for entries in 100 250 487; do
  id=new$entries
  above=$((instructions[$id.program] - floorIr))
  perEntry=$((above / entries))
  printf '%8d %15s %15s %12s\n' "$entries" "$(group "${instructions[$id.program]}")" "$(group "$above")" \
    "$(group "$perEntry")"
  ((perEntry <= 1500)) || miss "$entries entries: $perEntry instructions an entry above the floor (at most 1,500)"
done
slope1=$(((instructions[new250.program] - instructions[new100.program]) / 150))
slope2=$(((instructions[new487.program] - instructions[new250.program]) / 237))
echo "Instructions per added entry: $(group "$slope1") from 100 to 250, $(group "$slope2") from 250 to 487."
((slope1 <= 1500 && slope2 <= 1500)) || miss "an added entry costs more than 1,500 instructions"

startup=$((beforeGreeting[program] - beforeGreeting[twin]))
echo "The program's own start-up work, up to the greeting less the twin's up to its first output:"
echo "  $(group "${beforeGreeting[program]}") - $(group "${beforeGreeting[twin]}") = $(group "$startup") instructions."

echo
for id in new487 old487; do
  r=$(ratio "${instructions[$id.program]}" "${instructions[$id.twin]}")
  awk -v r="$r" 'BEGIN { exit !(r <= 1.25) }' || miss "$id: $r x the twin's instructions (at most 1.25)"
  r=$(ratio "${wallMs[$id.program]}" "${wallMs[$id.twin]}")
  awk -v r="$r" 'BEGIN { exit !(r <= 1.3) }' || miss "$id: $r x the twin's wall median (at most 1.3)"
done
((startup <= 40000)) || miss "start-up work $(group "$startup") instructions (at most 40,000)"
((instructions[floor.program] <= 2000000)) ||
  miss "(c): $(group "${instructions[floor.program]}") instructions (at most 2,000,000)"
if ((haveStrace)); then
  ((stdoutWrites[new487.program] <= 20)) ||
    miss "(a): ${stdoutWrites[new487.program]} writes to the standard output (at most 20)"
  ((pipeWrites <= 20)) || miss "(a): $pipeWrites writes to a pipe as the standard output (at most 20)"
else
  echo "strace not found: the write calls were not counted."
fi
echo
echo "The companions on a full ledger (instructions: callgrind Ir; wall: median of $runs runs):"
printf '%-52s %13s %8s %9s %8s\n' "run" "instructions" "x export" "wall ms" "x export"
for id in import reconcile export; do
  case $id in
  import) label="(d) tarvelonix-import, 487 rows" ;;
  reconcile) label="(e) tarvelonix-reconcile, 487 entries, 487 rows" ;;
  export) label="(f) tarvelonix-export, 487 entries" ;;
  esac
  printf '%-52s %13s %8s %9s %8s\n' "$label" "$(group "${instructions[$id.bank]}")" \
    "$(ratio "${instructions[$id.bank]}" "${instructions[export.bank]}")" "${wallMs[$id.bank]}" \
    "$(ratio "${wallMs[$id.bank]}" "${wallMs[export.bank]}")"
done
for id in import reconcile; do
  r=$(ratio "${instructions[$id.bank]}" "${instructions[export.bank]}")
  awk -v r="$r" 'BEGIN { exit !(r <= 2) }' || miss "$id: $r x the export's instructions (at most 2)"
  r=$(ratio "${wallMs[$id.bank]}" "${wallMs[export.bank]}")
  awk -v r="$r" 'BEGIN { exit !(r <= 2) }' || miss "$id: $r x the export's wall median (at most 2)"
done

echo
echo "(g) the import's answers of a full ledger, replayed:"
printf '%-52s %13s %8s %9s %8s\n' "run" "instructions" "x plain" "wall ms" "x plain"
for id in plain strict; do
  case $id in
  plain) label="     tarvelonix R.LED < answers" ;;
  strict) label="     tarvelonix --replay R.LED < answers" ;;
  esac
  printf '%-52s %13s %8s %9s %8s\n' "$label" "$(group "${instructions[$id.replay]}")" \
    "$(ratio "${instructions[$id.replay]}" "${instructions[plain.replay]}")" "${wallMs[$id.replay]}" \
    "$(ratio "${wallMs[$id.replay]}" "${wallMs[plain.replay]}")"
done
((instructions[strict.replay] <= instructions[plain.replay])) ||
  miss "(g): --replay takes $(group "${instructions[strict.replay]}") instructions, the plain replay $(group "${instructions[plain.replay]}")"
r=$(ratio "${wallMs[strict.replay]}" "${wallMs[plain.replay]}")
awk -v r="$r" 'BEGIN { exit !(r <= 1.05) }' || miss "(g): --replay $r x the plain replay's wall median (at most 1.05)"

for id in new487 old487 floor; do
  extra=$((peakKiB[$id.program] - peakKiB[$id.twin]))
  ((extra <= 256)) || miss "$id: $extra KiB more peak memory than the twin (at most 256)"
done

# ---------------------------------------------------------------------------
# The companion programs on the full ledger the program wrote (OLD487.LED),
# each run with its standard output to /dev/null; every run must end with 0.

declare -A companionCommand=(
  [csv]="$exporter OLD487.LED"
  [answers]="$exporter --format answers OLD487.LED"
  [check]="$checker OLD487.LED"
)
companions=(csv answers check)
declare -A companionIr companionWall
for id in "${companions[@]}"; do
  # The answers must type the ledger again, and the check find it sound.
  if ! ${companionCommand[$id]} >"$work/companion.$id.out" 2>&1; then
    echo "process_bench: ${companionCommand[$id]} did not end with 0" >&2
    exit 1
  fi
done
rm -f REPLAY.LED
"$program" REPLAY.LED <"$work/companion.answers.out" >/dev/null 2>&1
if ! cmp -s <(tr -d '\r' <REPLAY.LED | sed 's/ *$//') <(tr -d '\r' <OLD487.LED | sed 's/ *$//'); then
  echo "process_bench: the answers of OLD487.LED do not type it again" >&2
  exit 1
fi
for id in "${companions[@]}"; do
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.companion.$id" \
    --log-file="$work/valgrind.companion.$id" ${companionCommand[$id]} >/dev/null 2>&1
  companionIr[$id]=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/valgrind.companion.$id")
done
declare -A companionTimes
for ((i = 0; i < runs; i++)); do
  for id in "${companions[@]}"; do
    start=$(now_ns)
    ${companionCommand[$id]} >/dev/null 2>&1
    end=$(now_ns)
    companionTimes[$id]+=" $((end - start))"
  done
done
for id in "${companions[@]}"; do
  companionWall[$id]=$(printf '%s\n' ${companionTimes[$id]} | median | awk '{ printf "%.3f", $1 / 1e6 }')
done

echo
echo "The companion programs on the full 487-entry ledger (instructions: callgrind Ir;"
echo " wall: median of $runs runs of each, alternately, output to /dev/null)"
printf '%-44s %13s %8s %9s %8s\n' "run" "instructions" "x csv" "wall ms" "x csv"
companion_row() {  # id label
  printf '%-44s %13s %8s %9s %8s\n' "$2" "$(group "${companionIr[$1]}")" \
    "$(ratio "${companionIr[$1]}" "${companionIr[csv]}")" "${companionWall[$1]}" \
    "$(ratio "${companionWall[$1]}" "${companionWall[csv]}")"
}
companion_row csv "tarvelonix-export (CSV)"
companion_row answers "tarvelonix-export --format answers"
companion_row check "tarvelonix-check"
r=$(ratio "${companionIr[check]}" "${companionIr[csv]}")
awk -v r="$r" 'BEGIN { exit !(r <= 2) }' || miss "the check: $r x the export's instructions (at most 2)"
r=$(ratio "${companionWall[check]}" "${companionWall[csv]}")
awk -v r="$r" 'BEGIN { exit !(r <= 2) }' || miss "the check: $r x the export's wall median (at most 2)"
((companionIr[answers] <= companionIr[csv])) ||
  miss "the answers: $(group "${companionIr[answers]}") instructions, above the CSV export's"
r=$(ratio "${companionWall[answers]}" "${companionWall[csv]}")
awk -v r="$r" 'BEGIN { exit !(r <= 1.05) }' || miss "the answers: $r x the CSV export's wall median"

if ((missed)); then
  echo
  echo "A target was missed."
  exit 1
fi
echo "Every target met."
