# The commands a user types; each installs what it needs first.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps build test demo dist fuzz bench

all: build

deps:
	@bash tools/install_deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) --parallel $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure --parallel $(JOBS)

# The build's plug-ins go on the path last, so they come before the help files of the same names.
demo: build
	octave-cli --no-gui --norc --quiet --eval "addpath('$(CURDIR)/demo'), addpath('$(CURDIR)/Utilities/Classifier'), addpath('$(abspath $(BUILD))/octave'), run_demo"

# The Octave package and one zip per MATLAB platform, in dist/.
dist: build
	cmake --build $(BUILD) --target dist

# Longer fuzzing sessions than the test suite's, all plug-ins at once (FUZZ_SECONDS each).
FUZZ_SECONDS ?= 1800
fuzz: build
	cd $(BUILD) && FUZZ_SECONDS=$(FUZZ_SECONDS) ctest --output-on-failure --parallel $(JOBS) --timeout $$(( $(FUZZ_SECONDS) + 600 )) -R '^fuzz\.'

# Benchmarks of the plug-ins against the floors of their work and against host code, with the
# release flags; the tables go to the screen and to bench/results.md.
bench:
	@bash tools/install_deps.sh bench
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCLASSIFIER_BENCH=ON
	cmake --build $(BUILD) --target bench_programs --parallel $(JOBS)
	bash bench/run_bench.sh $(BUILD) bench/results.md
