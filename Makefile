# The commands a user types; each installs what it needs first.
#   make build, make demo   the light build: the Octave plug-ins (Octave, its headers, a C++
#                           compiler and CMake are all it needs)
#   make test               the full tree: every host, the sanitizers, the fuzzers, every suite
#   make parallel-tls       Octave's parallel package with TLS, from Debian's source package, in
#                           PARALLEL_TLS (the cluster tests use it; make test builds it)
# A tree once configured by make test stays full; make build and make demo then build in it too.
BUILD ?= build
JOBS ?= $(shell nproc)
CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
PARALLEL_TLS ?= $(BUILD)/parallel-tls

.PHONY: all user-deps cluster-deps developer-deps bench-deps build full test demo dist fuzz bench bench-accuracy parallel-tls

all: build

user-deps:
	@bash tools/install_deps.sh user

cluster-deps:
	@bash tools/install_deps.sh cluster

developer-deps:
	@bash tools/install_deps.sh developer

bench-deps:
	@bash tools/install_deps.sh bench

build: user-deps
	$(CONFIGURE)
	cmake --build $(BUILD) --parallel $(JOBS)

# Debian's octave-parallel lacks TLS; this one has it, installed apart from the system's.
parallel-tls: cluster-deps
	@bash tools/build_parallel_tls.sh $(PARALLEL_TLS)

full: developer-deps parallel-tls
	$(CONFIGURE) -DCLASSIFIER_FULL=ON -DCLASSIFIER_PARALLEL_TLS=$(abspath $(PARALLEL_TLS))
	cmake --build $(BUILD) --parallel $(JOBS)

test: full
	cd $(BUILD) && ctest --output-on-failure --parallel $(JOBS)

# The build's plug-ins go on the path last, so they come before the help files of the same names.
demo: user-deps
	$(CONFIGURE)
	cmake --build $(BUILD) --target octave_plugins --parallel $(JOBS)
	octave-cli --no-gui --norc --quiet --no-history --eval "addpath('$(CURDIR)/demo'), addpath('$(CURDIR)/Utilities/Classifier'), addpath('$(abspath $(BUILD))/octave'), run_demo('$(abspath $(BUILD))/leave_one_out_accuracy.png')"

# The Octave package and one zip per MATLAB platform, in dist/.
dist: full
	cmake --build $(BUILD) --target dist

# Longer fuzzing sessions than the test suite's, all plug-ins at once (FUZZ_SECONDS each).
FUZZ_SECONDS ?= 1800
fuzz: full
	cd $(BUILD) && FUZZ_SECONDS=$(FUZZ_SECONDS) ctest --output-on-failure --parallel $(JOBS) --timeout $$(( $(FUZZ_SECONDS) + 600 )) -R '^fuzz\.'

# Every benchmark, with the release flags: the plug-ins against the floors of their work and
# against host code, the whole job against its peers, the fit's cost, the cluster path, the shards
# (against one machine and under a memory limit) and the CSV reader (tables in bench/results.md), then the held-out accuracy (bench/accuracy/results.md);
# the READMEs' quotes of those tables are rewritten from them.
bench: bench-deps
	$(CONFIGURE) -DCLASSIFIER_BENCH=ON
	cmake --build $(BUILD) --target bench_programs --parallel $(JOBS)
	bash bench/run_bench.sh $(BUILD) bench/results.md
	bash bench/accuracy/run_accuracy.sh $(BUILD)
	/usr/bin/python3 bench/refresh_quoted_figures.py

# Held-out accuracy of the fitted classifier against scikit-learn's peers on the same random
# splits alone; the table goes to the screen and to bench/accuracy/results.md (a few minutes),
# and the README's quote of it is rewritten.
bench-accuracy: bench-deps build
	bash bench/accuracy/run_accuracy.sh $(BUILD)
	/usr/bin/python3 bench/refresh_quoted_figures.py
