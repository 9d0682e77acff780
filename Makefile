# Thin wrapper over the CMake presets: `make`, `make run`, `make test`, `make package`, `make bench`, `make fuzz`.
# `make`, `make run` and `make test` use the optimised default preset (build/);
# the sanitizer and valgrind runs use Debug builds of their own.
CMAKE ?= cmake
CTEST ?= ctest
CPACK ?= cpack

.PHONY: all deps check-cmake build run test asan-test valgrind-test package check-package \
        check-manual check-format bench fuzz clean

all: build

# Installs what the build lacks (cmake, g++, GoogleTest), or names it and stops.
deps:
	@bash scripts/install-deps build

check-cmake:
	@command -v $(CMAKE) >/dev/null 2>&1 || { \
	  echo "cmake was not found: bash scripts/install-deps build installs it"; exit 1; }

build: deps check-cmake
	@test -f build/CMakeCache.txt || $(CMAKE) --preset default
	$(CMAKE) --build --preset default

run: build
	./build/tarvelonix

test: build
	$(CTEST) --preset default

asan-test: deps check-cmake
	@test -f build-asan/CMakeCache.txt || $(CMAKE) --preset asan
	$(CMAKE) --build --preset asan
	$(CTEST) --preset asan

# The whole suite under valgrind, on the Debug build. FilesTest.TooManyOpenFilesIsAnOpenFailure is
# left out: valgrind enforces its own copy of the open-file limit only after the
# real open has run, so a creation it refuses still leaves the file behind.
valgrind-test: deps check-cmake
	@command -v valgrind >/dev/null 2>&1 || { \
	  echo "valgrind was not found: bash scripts/install-deps build ci installs it"; exit 1; }
	@test -f build-debug/CMakeCache.txt || $(CMAKE) --preset debug
	$(CMAKE) --build --preset debug
	valgrind --error-exitcode=1 --leak-check=full ./build-debug/tests/tarvelonix_tests \
	  --gtest_filter='-FilesTest.TooManyOpenFilesIsAnOpenFailure'

# The Debian package of the release build, left in build-release/. The release
# build compiles the tests too, with warnings as errors, and packs only what
# passed them.
package: deps check-cmake
	@test -f build-release/CMakeCache.txt || $(CMAKE) --preset release
	$(CMAKE) --build --preset release
	$(CTEST) --preset release
	cd build-release && $(CPACK) -G DEB

# The package as Debian's own checker sees it: no error, no warning.
check-package: package
	@command -v lintian >/dev/null 2>&1 || { \
	  echo "lintian was not found: bash scripts/install-deps build ci installs it"; exit 1; }
	lintian --pedantic --info --display-experimental --fail-on error,warning \
	  build-release/tarvelonix_*.deb

# Every manual page: no warning from groff, and a whatis line that lexgrog finds.
check-manual:
	@for page in docs/*.1; do \
	  out=$$(groff -man -ww -z "$$page" 2>&1); \
	  if [ -n "$$out" ]; then echo "$$out"; echo "check-manual: $$page has warnings"; exit 1; fi; \
	  lexgrog "$$page" || { echo "check-manual: no whatis line in $$page"; exit 1; }; \
	done

# Fails on any tracked C++ file that clang-format would change.
check-format:
	@command -v clang-format >/dev/null 2>&1 || { \
	  echo "clang-format was not found: bash scripts/install-deps build ci installs it"; exit 1; }
	git ls-files -z --cached --others --exclude-standard '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

# The Release build with the benchmarks: the Google Benchmark cases, the check
# that the amount conversions give what their reference gives (every float,
# every field shape; AMOUNT_CHECK_THREADS threads), then the whole-process runs
# beside the no-logic twin, measured and checked against their targets.
AMOUNT_CHECK_THREADS ?= 4
bench: check-cmake
	@bash scripts/install-deps bench
	@test -f build-bench/CMakeCache.txt || $(CMAKE) --preset bench
	$(CMAKE) --build --preset bench
	./build-bench/bench/tarvelonix_bench
	./build-bench/bench/tarvelonix_amount_check $(AMOUNT_CHECK_THREADS)
	bash bench/process_bench.sh build-bench
	bash bench/bank_bench.sh build-bench

# Each fuzz target runs for FUZZ_SECONDS on a copy of its seed corpus in
# build-fuzz/fuzz-run/, so the committed corpus is never written; a crash, a
# hang, a leak or a sanitizer report fails the run and keeps its input there.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := $(shell grep '^[a-z_]' fuzz/targets)
FUZZ_RUN := build-fuzz/fuzz-run

fuzz: check-cmake
	@command -v clang++ >/dev/null 2>&1 || { \
	  echo "clang++ was not found: bash scripts/install-deps build ci installs it"; exit 1; }
	@test -f build-fuzz/CMakeCache.txt || $(CMAKE) --preset fuzz
	$(CMAKE) --build --preset fuzz
	@for target in $(FUZZ_TARGETS); do \
	  run=$(FUZZ_RUN)/$$target; \
	  rm -rf $$run && mkdir -p $$run/corpus $$run/findings && cp fuzz/corpus/$$target/* $$run/corpus/; \
	  echo "fuzz: $$target for $(FUZZ_SECONDS) s"; \
	  if ! build-fuzz/fuzz/$${target}_fuzzer $$run/corpus -max_total_time=$(FUZZ_SECONDS) \
	       -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
	       -artifact_prefix=$(CURDIR)/$$run/findings/ >$$run/log 2>&1 \
	     || [ -n "$$(ls -A $$run/findings)" ]; then \
	    tail -n 60 $$run/log; \
	    echo "fuzz: $$target FAILED; the input is kept in $$run/findings/"; exit 1; \
	  fi; \
	  sed -n "s/^stat::number_of_executed_units: */fuzz: $$target executions: /p" $$run/log; \
	done

clean:
	rm -rf build build-debug build-asan build-release build-bench build-fuzz
