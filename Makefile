# The two commands of the README: `make demo` runs the main job, `make test` runs every test;
# `make package` builds the Debian package.
PRESET ?= default
JOBS ?= $(shell nproc)
BUILD := build/$(PRESET)

.PHONY: all deps deps-demo deps-windows configure configure-demo build test demo web windows package \
	format format-check fuzz clean

all: build

deps:
	./scripts/install-deps

deps-demo:
	./scripts/install-deps demo

deps-windows:
	./scripts/install-deps windows

# The tests are built wherever everything is installed; the default preset has its benchmarks.
configure: deps
	cmake --preset $(PRESET) -DORVEX_WERROR=$(if $(CI),ON,OFF) -DORVEX_BUILD_TESTS=ON \
	  $(if $(filter default debug,$(PRESET)),-DORVEX_BUILD_BENCH=ON)

# The demo alone: a new build tree goes without the tests and benchmarks, whose packages come
# with `make test`; a tree that has them keeps them.
configure-demo: deps-demo
	cmake --preset $(PRESET) -DORVEX_WERROR=$(if $(CI),ON,OFF) \
	  $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DORVEX_BUILD_TESTS=OFF -DORVEX_BUILD_BENCH=OFF)

build: configure
	cmake --build --preset $(PRESET) -j $(JOBS)

# Wine and the cross compiler first, so that the suite's configuration finds them and registers
# the tests under Wine (tests/windows).
test: deps-windows build web windows
	ctest --preset $(PRESET) -j $(JOBS)

# The page's files in build/web/: orvex.js, orvex.wasm, orvex-control.js, index.html, and the
# demo library, which the native build makes; libmpg123 for the page is built once from Debian's
# source (scripts/build-wasm-mpg123). Debian's emscripten runs its optimizer with Node,
# which finds Debian's acorn only through NODE_PATH.
web: configure
	cmake --build --preset $(PRESET) -j $(JOBS) --target orvex_demo_library
	./scripts/build-wasm-mpg123 build/wasm-mpg123
	NODE_PATH=/usr/share/nodejs cmake --preset web -DORVEX_WERROR=$(if $(CI),ON,OFF) \
	  -DORVEX_DEMO_LIBRARY=$(abspath $(BUILD))/demo -DORVEX_WASM_MPG123=$(abspath build/wasm-mpg123)
	NODE_PATH=/usr/share/nodejs cmake --build --preset web -j $(JOBS)

# The Windows programs in build/windows/: orvex.ocx, orvex-host.exe, soundexpand.exe and the
# engine they share, orvex_audio.dll; libmpg123 for Windows is built once from Debian's source
# (scripts/build-win-mpg123).
windows: deps-windows
	./scripts/build-win-mpg123 build/win-mpg123
	cmake --preset windows -DORVEX_WERROR=$(if $(CI),ON,OFF)
	cmake --build --preset windows -j $(JOBS)

demo: configure-demo
	cmake --build --preset $(PRESET) -j $(JOBS) --target orvex-host orvex orvex_demo_library
	./scripts/demo $(BUILD)

# A Debian package of what `cmake --install` lays out, depending on the libraries it links.
package: build
	cd $(BUILD) && cpack -G DEB

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check: deps
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

fuzz: deps
	cmake --preset fuzz && cmake --build --preset fuzz -j $(JOBS)
	./scripts/run-fuzzers build/fuzz

clean:
	rm -rf build
