# Thin wrapper over the CMake presets: `make`, `make run`, `make test`, `make package`, `make bench`.
CMAKE ?= cmake
CTEST ?= ctest
CPACK ?= cpack

.PHONY: all check-cmake build run test asan-test valgrind-test package bench clean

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

# The Release build with the benchmarks: the Google Benchmark cases, then the
# whole-process runs measured and checked against their targets.
bench: check-cmake
	@test -f build-bench/CMakeCache.txt || $(CMAKE) --preset bench
	$(CMAKE) --build --preset bench
	./build-bench/bench/tarvelonix_bench
	bash bench/process_bench.sh build-bench/tarvelonix

clean:
	rm -rf build build-asan build-release build-bench
