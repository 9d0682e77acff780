# Thin wrapper over the CMake presets: `make`, `make run`, `make test`, `make package`.
CMAKE ?= cmake
CTEST ?= ctest
CPACK ?= cpack

.PHONY: all check-cmake build run test asan-test package clean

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

# The Debian package of the release build, left in build-release/.
package: check-cmake
	$(CMAKE) --preset release
	$(CMAKE) --build --preset release
	cd build-release && $(CPACK) -G DEB

clean:
	rm -rf build build-asan build-release
