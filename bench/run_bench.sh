#!/usr/bin/env bash
# Runs the benchmarks of a build tree (configured with CLASSIFIER_BENCH) and writes their tables,
# headed by the machine they ran on, to RESULTS: the plug-ins against their floors and host code,
# the whole job against its peers, the fit against a classification call, the cluster path, the
# shards against one machine and under a memory limit, and the CSV reader. (make bench then runs the accuracy benchmark and refreshes the documents' quotes.)
#   bench/run_bench.sh BUILD_DIR RESULTS
set -euo pipefail
build=$(cd "$1" && pwd)
results=$2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The peers run with Debian's OpenBLAS, unpacked into the build tree for their processes alone
# (OPENBLAS_DIR: a folder holding another OpenBLAS's libblas.so.3 and liblapack.so.3 instead).
openblas_dir=${OPENBLAS_DIR:-$(bash "$source_dir/bench/unpacked_openblas.sh" "$build/openblas")}
openblas_name=${OPENBLAS_DIR:+the libraries in OPENBLAS_DIR}
openblas_name=${openblas_name:-"Debian's libopenblas0-pthread, unpacked into the build tree"}
# One-thread runs are pinned to this CPU (BENCH_CPU), by default the last this process may use.
cpu=${BENCH_CPU:-$(taskset -pc $$ | sed 's/.*: *//' | tr ',' '\n' | tail -1 | sed 's/.*-//')}
load_before=$(uptime | sed 's/.*load average: *//')
started=$(date +%s)
"$build/bench/bench_plugins" --benchmark_color=false --results_file="$work/cpp.md" --openblas_dir="$openblas_dir"
octave-cli --no-gui --norc --quiet --no-history --eval \
    "addpath('$source_dir/bench/octave'); bench_plugins('$build/octave', '$build/bench/empty', '$work/octave.md')"
octave-cli --no-gui --norc --quiet --eval \
    "addpath('$source_dir/bench/octave'); bench_classify('$build/octave', '$source_dir/Utilities/Classifier', '$work/classify.md', '$build/bench/bench_read_floor')"
octave-cli --no-gui --norc --quiet --eval \
    "addpath('$source_dir/bench/octave'); bench_peers('$build/octave', '$source_dir/Utilities/Classifier', '$source_dir/bench/peer_job.py', '$openblas_dir', \"$openblas_name\", $cpu, '$work/peers.md')"

bash "$source_dir/bench/fit_cost.sh" "$build" "$work/fit_cost.md"
bash "$source_dir/bench/cluster_sections.sh" "$build" "$work"
bash "$source_dir/bench/csv_reader_bench.sh" "$work/csv_reader.md"

{
    echo "## Benchmark results"
    echo
    echo "Written by \`make bench\` on $(date -u '+%Y-%m-%d %H:%M UTC'), after $(( ($(date +%s) - started + 30) / 60 )) minutes of runs (the accuracy"
    echo "benchmark, in bench/accuracy/results.md, then follows). $(bash "$source_dir/bench/machine.sh")"
    echo "Release build (-O3, no -march). Load average (uptime) when the run began: $load_before; when it"
    echo "ended: $(uptime | sed 's/.*load average: *//') (other work shares the machine, so only the ratios, each of two figures from"
    echo "the same run, carry over)."
    for part in cpp octave peers classify fit_cost cluster shards memory csv_reader; do
        echo
        cat "$work/$part.md"
    done
} > "$results"
echo "Tables written to $results"
