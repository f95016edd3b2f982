# The two commands of the README: `make demo` runs the main job, `make test` runs every test.
PRESET ?= default
JOBS ?= $(shell nproc)
BUILD := build/$(PRESET)

.PHONY: all deps configure build test demo web format format-check fuzz clean

all: build

deps:
	./scripts/install-deps

configure: deps
	cmake --preset $(PRESET) -DORVEX_WERROR=$(if $(CI),ON,OFF)

build: configure
	cmake --build --preset $(PRESET) -j $(JOBS)

test: build web
	ctest --preset $(PRESET) -j $(JOBS)

# The page's files in build/web/: orvex.js, orvex.wasm, orvex-control.js, index.html. Debian's
# emscripten runs its optimizer with Node, which finds Debian's acorn only through NODE_PATH.
web: deps
	NODE_PATH=/usr/share/nodejs cmake --preset web -DORVEX_WERROR=$(if $(CI),ON,OFF)
	NODE_PATH=/usr/share/nodejs cmake --build --preset web -j $(JOBS)

demo: build
	./scripts/demo $(BUILD)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check: deps
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

fuzz: deps
	cmake --preset fuzz && cmake --build --preset fuzz -j $(JOBS)
	./scripts/run-fuzzers build/fuzz

clean:
	rm -rf build
