# The commands a user types; each installs what it needs first.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps build test demo dist

all: build

deps:
	@bash tools/install_deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) --parallel $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure --parallel $(JOBS)

# The Octave package and one zip per MATLAB platform, in dist/.
dist: build
	cmake --build $(BUILD) --target dist
