#!/usr/bin/env bash
# The house's rules broken one at a time in a copy of the real tree, each fault
# one row: the check that holds the rule must fail and name the fault. A source
# fault is planted in a copy of src/; a fault in what is built is planted by
# compiling the changed file alone and putting its object in a copy of the
# built library in place of the one built from the clean file; a test file is
# planted in a copy of the project whose build was configured before it came.
#
# Usage: planted_faults_test.sh CHECK-LAYERS PROJECT BUILT CXX CMAKE
#   PROJECT the source tree, BUILT the build folder's src/ (libraries built),
#   CXX the compiler, CMAKE the cmake the build was configured with.
set -uo pipefail
script=$1 project=$2 built=$3 cxx=$4 cmake=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAILED: $case_name: $1"
  failures=$((failures + 1))
}

# A fresh copy of src/ and of what the build made of it (the libraries and the
# programs' own objects), in $work/src and $work/built.
fresh_copy() {
  rm -rf "$work/src" "$work/built" "$work/objects"
  mkdir -p "$work/built" "$work/objects"
  cp -r "$project/src" "$work/src"
  (cd "$built" && find . \( -name 'libtarvelonix_*.a' -o -path './CMakeFiles/tarvelonix.dir/*.o' \
                            -o -path './*/CMakeFiles/tarvelonix-*.dir/*.o' \) -print0 |
    tar --null -T - -cf -) | tar -C "$work/built" -xf -
}

# rebuild FILE: FILE (under src/) compiled alone and its object put in its
# folder's library, as the build would have made it.
rebuild() {
  local file=$1 folder=${1%%/*} object
  object="$work/objects/$(basename "$file").o"
  if ! "$cxx" -std=c++20 -O2 -D_FORTIFY_SOURCE=2 -DTARVELONIX_VERSION='"0"' -I"$work/src" \
       -c "$work/src/$file" \
       -o "$object" 2>"$work/compiler"; then
    fail "the planted $file does not compile: $(cat "$work/compiler")"
    return 1
  fi
  ar r "$work/built/$folder/libtarvelonix_$folder.a" "$object" 2>/dev/null
}

run_checks() {
  bash "$script" "$work/src" >"$work/out" 2>&1
  sources=$?
  bash "$script" --built "$work/built" "$work/src" >>"$work/out" 2>&1
  objects=$?
}

case_name="the tree as it is passes both checks"
fresh_copy
run_checks
[ "$sources" -eq 0 ] && [ "$objects" -eq 0 ] || fail "sources $sources, objects $objects: $(cat "$work/out")"
[ -s "$work/out" ] && fail "it printed: $(cat "$work/out")"

case_name="a file rebuilt unchanged passes"
fresh_copy
if rebuild system/line_reader.cpp; then
  run_checks
  [ "$objects" -eq 0 ] || fail "status $objects: $(cat "$work/out")"
fi

# The faults, one a row. Each row is a routine that plants it in the fresh
# copy, the check that must catch it (sources or objects), and the words its
# message must hold.
plant_angle_include_upward() {
  sed -i '0,/^#include/s//#include <dialogue\/ledger.h>\n&/' "$work/src/text/text_field.h"
}
plant_angle_include_between_programs() {
  sed -i '0,/^#include/s//#include <check\/ledger_check.h>\n&/' "$work/src/import/import_program.cpp"
}
plant_quoted_include_between_programs() {
  echo '#include "export/csv_writer.h"' >>"$work/src/reconcile/reconcile_report.cpp"
}
plant_call_upward_without_include() {
  cat >>"$work/src/text/text_field.cpp" <<'EOF'
namespace tarvelonix {
struct SystemCalls;
const SystemCalls& RealSystemCalls();
const void* TheSeam() { return &RealSystemCalls(); }
}  // namespace tarvelonix
EOF
  rebuild text/text_field.cpp
}
plant_system_call_beside_the_seam() {
  local file="$work/src/system/line_reader.cpp"
  if grep -q 'calls\.pread(' "$file"; then
    sed -i 's/calls\.pread(/::pread(/' "$file"
  else
    # The reader reads otherwise now: the same fault, written anew.
    printf '#include <unistd.h>\nnamespace tarvelonix {\n%s\n}  // namespace tarvelonix\n' \
      'ssize_t ReadBesideTheSeam(int fd, char* into, unsigned long size, long at) { return ::pread(fd, into, size, at); }' \
      >>"$file"
  fi
  rebuild system/line_reader.cpp
}
plant_second_retry_loop() {
  cat >>"$work/src/system/ordinary_file.cpp" <<'EOF'
namespace tarvelonix {
template <typename Call>
auto TakenAgain(Call call) {
  auto result = call();
  while (result < 0 && errno == EINTR) result = call();
  return result;
}
}  // namespace tarvelonix
EOF
}
plant_filesystem_in_the_ledger() {
  cat >>"$work/src/ledger/entry_table.cpp" <<'EOF'
#include <filesystem>
namespace tarvelonix {
bool LedgerIsThere(const char* name) { return std::filesystem::exists(name); }
}  // namespace tarvelonix
EOF
  rebuild ledger/entry_table.cpp
}
plant_stdio_in_text() {
  cat >>"$work/src/text/text_field.cpp" <<'EOF'
#include <cstdio>
namespace tarvelonix {
void ShoutAboutText(const char* text) { std::fputs(text, stderr); }
}  // namespace tarvelonix
EOF
  rebuild text/text_field.cpp
}
plant_standard_stream_in_the_dialogue() {
  cat >>"$work/src/dialogue/reload.cpp" <<'EOF'
#include <iostream>
namespace tarvelonix {
void ShoutAboutReload(const char* text) { std::cerr << text; }
}  // namespace tarvelonix
EOF
  rebuild dialogue/reload.cpp
}
plant_call_between_programs() {
  # A routine of the check, declared by its symbol rather than by the check's
  # header, so that only the objects can tell.
  local symbol
  symbol=$(nm -P --defined-only "$work/built/check/libtarvelonix_check.a" |
    awk '$2 == "T" && $1 ~ /^_ZN10tarvelonix/ { print $1; exit }')
  [ -n "$symbol" ] || { fail "no routine of the check found"; return 1; }
  cat >>"$work/src/reconcile/reconcile_report.cpp" <<EOF
namespace tarvelonix {
void RoutineOfTheCheck() __asm__("$symbol");
void CheckFromReconcile() { RoutineOfTheCheck(); }
}  // namespace tarvelonix
EOF
  rebuild reconcile/reconcile_report.cpp
}

# routine | check | message
while IFS='|' read -r routine check expected; do
  case_name=$routine
  fresh_copy
  "$routine" || continue
  run_checks
  if [ "$check" = sources ]; then status=$sources; else status=$objects; fi
  [ "$status" -eq 1 ] || fail "the $check check ended $status, not 1: $(cat "$work/out")"
  grep -qF -- "$expected" "$work/out" || fail "no \"$expected\" in: $(cat "$work/out")"
done <<'ROWS'
plant_angle_include_upward|sources|includes dialogue/ledger.h: text may include only itself
plant_angle_include_between_programs|sources|includes check/ledger_check.h: import may include only itself and
plant_quoted_include_between_programs|sources|includes export/csv_writer.h: reconcile may include only itself
plant_call_upward_without_include|objects|src/text/text_field.cpp: calls tarvelonix::RealSystemCalls() of src/system: text may call only itself
plant_system_call_beside_the_seam|objects|src/system/line_reader.cpp: calls pread itself
plant_second_retry_loop|sources|src/system/ordinary_file.cpp:
plant_filesystem_in_the_ledger|objects|src/ledger/entry_table.cpp: uses std::filesystem::
plant_stdio_in_text|objects|src/text/text_field.cpp: uses fputs
plant_standard_stream_in_the_dialogue|objects|src/dialogue/reload.cpp: uses std::cerr
plant_call_between_programs|objects|of src/check: reconcile may call only itself and
ROWS

# A test file added after the build was configured is built into the suite:
# the suite's own build names it and compiles it, with no list to add it to.
case_name="a new test file is built"
rm -rf "$work/tree"
mkdir -p "$work/tree"
tar -C "$project" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$work/tree" -xf -
if ! "$cmake" -G "Unix Makefiles" -S "$work/tree" -B "$work/tree/build" -DCMAKE_BUILD_TYPE=Release \
     -DCMAKE_CXX_COMPILER="$cxx" >"$work/configure" 2>&1; then
  fail "the copy does not configure: $(tail -n 20 "$work/configure")"
else
  cat >"$work/tree/tests/ledger/entry_table_test.cpp" <<'EOF'
#include <gtest/gtest.h>
TEST(EntryTablePlanted, Fails) { FAIL() << "a planted failing test"; }
EOF
  if ! make -C "$work/tree/build" cmake_check_build_system >"$work/make" 2>&1 ||
     ! make -C "$work/tree/build/tests" ledger/entry_table_test.cpp.o >>"$work/make" 2>&1; then
    fail "the suite's build does not build it: $(tail -n 20 "$work/make")"
  fi
  [ -f "$work/tree/build/tests/CMakeFiles/tarvelonix_tests.dir/ledger/entry_table_test.cpp.o" ] ||
    fail "no object of it among the suite's: $(tail -n 20 "$work/make")"
fi

[ "$failures" -eq 0 ] && echo "planted faults: every one caught"
[ "$failures" -eq 0 ]
