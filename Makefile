# Thin driver around CMake: `make` builds, `make test` builds and runs every test,
# `make test-sanitize` does the same under AddressSanitizer and UndefinedBehaviorSanitizer
# in its own build folder, `make demo` packs and runs the example application, `make
# windows-check` compiles the code above src/platform for Windows, `make windows` cross-builds
# what of Kestrune is built for Windows so far (docs/platform-boundary.md).
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
WINDOWS_DIR ?= build-windows
JOBS ?= $(shell nproc)

.PHONY: all setup configure build test test-sanitize demo bench clean format windows-check \
  windows

all: build

setup:
	@scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The sanitized build uses clang (SANITIZE_CC/SANITIZE_CXX) where it is installed, so the
# same build shows that the tree builds with clang and links the fuzz targets as libFuzzer
# programs too. Tests without a time limit of their own get five minutes. SANITIZE_EXCLUDE,
# a ctest regular expression, leaves tests out of this run (e.g. slow window tests whose
# code paths the others already cover).
SANITIZE_CC ?= $(if $(shell command -v clang),clang,cc)
SANITIZE_CXX ?= $(if $(shell command -v clang++),clang++,c++)
SANITIZE_EXCLUDE ?=
test-sanitize: setup
	@CC=$(SANITIZE_CC) CXX=$(SANITIZE_CXX) cmake -S . -B $(SANITIZE_DIR) -G Ninja \
	  -DCMAKE_BUILD_TYPE=Debug -DKRU_SANITIZE=ON -DKRU_BUILD_FUZZ=ON -DKRU_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)
	@cd $(SANITIZE_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300 \
	  $(if $(SANITIZE_EXCLUDE),-E '$(SANITIZE_EXCLUDE)')

# Compiles src/shared, src/runtime and src/forms for Windows with mingw-w64; files that still
# reach the platform directly are listed in tests/portability/windows_leaks.txt.
windows-check: configure
	@cmake -DROOT=src -DDIRS=shared,runtime,forms -DINCLUDES=$(BUILD_DIR)/generated,. \
	  -DLEAKS=tests/portability/windows_leaks.txt -P tests/portability/windows_check.cmake

# The Win32 layer, the shared units it serves and their test programs (in $(WINDOWS_DIR)/bin,
# run under Wine by the tests windows.*).
windows: setup
	@cmake -S cmake/windows -B $(WINDOWS_DIR) -G Ninja --toolchain $(CURDIR)/cmake/mingw-w64.cmake \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(WINDOWS_DIR) -j $(JOBS)

demo: build
	@scripts/demo.sh $(BUILD_DIR)

bench: build
	@scripts/bench.sh $(BUILD_DIR)

format:
	@find src tests bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	@rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(WINDOWS_DIR)

# `make install PREFIX=DIR` installs kestrune, the runtime and the engine library under DIR;
# `make package` builds a Debian package of the same files in the build folder.
PREFIX ?= /usr/local
.PHONY: install package

install: build
	@cmake --install $(BUILD_DIR) --prefix $(PREFIX)

package: build
	@cd $(BUILD_DIR) && cpack -G DEB
