#!/usr/bin/env bash
# Runs the benchmarks of a build tree (configured with CLASSIFIER_BENCH) and writes their tables,
# headed by the machine they ran on, to RESULTS.
#   bench/run_bench.sh BUILD_DIR RESULTS
set -euo pipefail
build=$(cd "$1" && pwd)
results=$2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The peer also runs with OpenBLAS where its libblas.so.3 is found (OPENBLAS_DIR to point elsewhere).
openblas_dir=${OPENBLAS_DIR:-/usr/lib/x86_64-linux-gnu/openblas-pthread}
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
"$build/bench/bench_plugins" --benchmark_color=false --results_file="$work/cpp.md"
octave-cli --no-gui --norc --quiet --no-history --eval \
    "addpath('$source_dir/bench/octave'); bench_plugins('$build/octave', '$build/bench/empty', '$work/octave.md')"
octave-cli --no-gui --norc --quiet --eval \
    "addpath('$source_dir/bench/octave'); bench_classify('$build/octave', '$source_dir/Utilities/Classifier', '$source_dir/bench/peer_knn.py', '$openblas_dir', '$work/classify.md')"

cpu=$(lscpu | sed -n 's/^Model name: *//p' | head -1)
caches=$(lscpu | sed -n 's/^\(L[123][a-z]*\) cache: *\(.*\)/\1 \2/p' | paste -sd ';' - | sed 's/;/; /g')
{
    echo "## Benchmark results"
    echo
    echo "Written by \`make bench\` on $(date -u '+%Y-%m-%d %H:%M UTC'). Machine: $cpu, $(nproc) logical CPUs"
    echo "($caches), Linux $(uname -r), $(c++ --version | head -1); release build (-O3, no -march)."
    echo "Load average when the run began: $load_before (other work shares the machine, so only"
    echo "the ratios, each of two figures from the same run, carry over)."
    echo
    cat "$work/cpp.md"
    echo
    cat "$work/octave.md"
    echo
    cat "$work/classify.md"
} > "$results"
bash "$source_dir/bench/csv_reader_bench.sh" "$work/csv_reader.md" && { echo; cat "$work/csv_reader.md"; } >> "$results"
echo "Tables written to $results"
