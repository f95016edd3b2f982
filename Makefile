# The two commands of the README: `make demo` runs the main job, `make test` runs every test.
PRESET ?= default
JOBS ?= $(shell nproc)
BUILD := build/$(PRESET)

.PHONY: all deps configure build test demo format format-check fuzz clean

all: build

deps:
	./scripts/install-deps

configure: deps
	cmake --preset $(PRESET) -DORVEX_WERROR=$(if $(CI),ON,OFF)

build: configure
	cmake --build --preset $(PRESET) -j $(JOBS)

test: build
	ctest --preset $(PRESET) -j $(JOBS)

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
