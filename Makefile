# Thin wrapper over the CMake presets: `make`, `make run`, `make test`.
CMAKE ?= cmake
CTEST ?= ctest

.PHONY: all check-cmake build run test asan-test valgrind-test clean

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

clean:
	rm -rf build build-asan build-release
