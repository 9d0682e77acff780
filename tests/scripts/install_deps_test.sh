#!/usr/bin/env bash
# scripts/install-deps on a machine that lacks cmake, g++ and make: each way
# installing can go, with apt-get, sudo and id replaced by stand-ins that log
# how they were called. Usage: install_deps_test.sh SCRIPT
set -uo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAILED: $case_name: $1"
  failures=$((failures + 1))
}

# A PATH holding only env and the stand-ins asked for.
make_machine() {
  rm -rf "$work/bin" "$work/log"
  mkdir -p "$work/bin"
  : >"$work/log"
  ln -s "$(command -v env)" "$work/bin/env"
  local uid=$1 apt=$2 sudo=$3
  printf '#!%s\necho %s\n' "$BASH" "$uid" >"$work/bin/id"
  if [ "$apt" != none ]; then
    printf '#!%s\necho "apt-get $*" >>%s\nexit %s\n' "$BASH" "$work/log" "$apt" >"$work/bin/apt-get"
  fi
  if [ "$sudo" = yes ]; then
    printf '#!%s\necho "sudo $*" >>%s\n[ "$1" = -n ] && shift\nexec "$@"\n' "$BASH" "$work/log" \
      >"$work/bin/sudo"
  fi
  chmod +x "$work/bin"/*
}

run() {
  PATH="$work/bin" "$BASH" "$script" build </dev/null >"$work/out" 2>"$work/err"
  status=$?
}

expect_status() { [ "$status" -eq "$1" ] || fail "status $status, not $1"; }
expect_in() { grep -qF -- "$2" "$work/$1" || fail "no \"$2\" in $1: $(cat "$work/$1")"; }

case_name="root installs the missing packages at once"
make_machine 0 0 no
run
expect_status 0
expect_in out "installing with apt-get: cmake g++ make"
expect_in log "apt-get update -q"
expect_in log "apt-get install -y -q --no-install-recommends cmake g++ make"

case_name="a user installs through sudo, which must not wait for a password"
make_machine 1000 0 yes
run
expect_status 0
expect_in out "installing with apt-get: cmake g++ make"
expect_in log "sudo -n env DEBIAN_FRONTEND=noninteractive apt-get install"
expect_in log "apt-get install -y -q --no-install-recommends cmake g++ make"

case_name="a user without sudo is told what to install"
make_machine 1000 0 no
run
expect_status 1
expect_in err "sudo apt-get install cmake g++ make"
[ -s "$work/log" ] && fail "apt-get ran: $(cat "$work/log")"

case_name="no apt-get"
make_machine 0 none no
run
expect_status 1
expect_in err "apt-get was not found"
expect_in err "sudo apt-get install cmake g++ make"

case_name="no network: apt-get fails"
make_machine 0 100 no
run
expect_status 1
expect_in err "apt-get update failed"
expect_in err "sudo apt-get install cmake g++ make"

case_name="nothing missing: nothing said, nothing installed"
make_machine 0 0 no
for tool in cmake g++ make; do
  printf '#!%s\n' "$BASH" >"$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done
run
expect_status 0
[ -s "$work/out" ] && fail "said: $(cat "$work/out")"
[ -s "$work/log" ] && fail "apt-get ran: $(cat "$work/log")"

[ "$failures" -eq 0 ] && echo "install-deps: every case passed"
exit $((failures > 0))
