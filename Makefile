# Thin wrapper over the CMake presets: `make`, `make run`, `make test`, `make package`, `make bench`, `make fuzz`.
CMAKE ?= cmake
CTEST ?= ctest
CPACK ?= cpack

.PHONY: all check-cmake build run test asan-test valgrind-test package bench fuzz clean

all: build

check-cmake:
	@command -v $(CMAKE) >/dev/null 2>&1 || { \
	  echo "cmake was not found. On Debian install it with:  sudo apt-get install cmake g++ make"; exit 1; }

build: check-cmake
	@test -f build/CMakeCache.txt || $(CMAKE) --preset dev
	$(CMAKE) --build --preset dev

run: build
	./build/tarvelonix

test: build
	$(CTEST) --preset dev

asan-test: check-cmake
	@test -f build-asan/CMakeCache.txt || $(CMAKE) --preset asan
	$(CMAKE) --build --preset asan
	$(CTEST) --preset asan

# The whole suite under valgrind. FilesTest.TooManyOpenFilesIsAnOpenFailure is
# left out: valgrind enforces its own copy of the open-file limit only after the
# real open has run, so a creation it refuses still leaves the file behind.
valgrind-test: build
	@command -v valgrind >/dev/null 2>&1 || { \
	  echo "valgrind was not found. On Debian install it with:  sudo apt-get install valgrind"; exit 1; }
	valgrind --error-exitcode=1 --leak-check=full ./build/tests/tarvelonix_tests \
	  --gtest_filter='-FilesTest.TooManyOpenFilesIsAnOpenFailure'

# The Debian package of the release build, left in build-release/.
package: check-cmake
	$(CMAKE) --preset release
	$(CMAKE) --build --preset release
	cd build-release && $(CPACK) -G DEB

# The Release build with the benchmarks: the Google Benchmark cases, the check
# that the amount conversions give what their reference gives (every float,
# every field shape; AMOUNT_CHECK_THREADS threads), then the whole-process runs
# beside the no-logic twin, measured and checked against their targets.
AMOUNT_CHECK_THREADS ?= 4
bench: check-cmake
	@test -f build-bench/CMakeCache.txt || $(CMAKE) --preset bench
	$(CMAKE) --build --preset bench
	./build-bench/bench/tarvelonix_bench
	./build-bench/bench/tarvelonix_amount_check $(AMOUNT_CHECK_THREADS)
	bash bench/process_bench.sh build-bench

# Each fuzz target runs for FUZZ_SECONDS on a copy of its seed corpus in
# build-fuzz/fuzz-run/, so the committed corpus is never written; a crash, a
# hang, a leak or a sanitizer report fails the run and keeps its input there.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := parse_amount amount_field entry_date reload dialogue
FUZZ_RUN := build-fuzz/fuzz-run

fuzz: check-cmake
	@command -v clang++ >/dev/null 2>&1 || { \
	  echo "clang++ was not found. On Debian install it with:  sudo apt-get install clang libclang-rt-14-dev"; exit 1; }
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
	rm -rf build build-asan build-release build-bench build-fuzz
