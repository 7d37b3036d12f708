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

# The peers run with Debian's OpenBLAS, unpacked into the build tree for their processes alone
# (OPENBLAS_DIR: a folder holding another OpenBLAS's libblas.so.3 and liblapack.so.3 instead).
openblas_dir=${OPENBLAS_DIR:-$(bash "$source_dir/bench/unpacked_openblas.sh" "$build/openblas")}
# One-thread runs are pinned to this CPU (BENCH_CPU), by default the last this process may use.
cpu=${BENCH_CPU:-$(taskset -pc $$ | sed 's/.*: *//' | tr ',' '\n' | tail -1 | sed 's/.*-//')}
load_before=$(uptime | sed 's/.*load average: *//')
"$build/bench/bench_plugins" --benchmark_color=false --results_file="$work/cpp.md"
octave-cli --no-gui --norc --quiet --no-history --eval \
    "addpath('$source_dir/bench/octave'); bench_plugins('$build/octave', '$build/bench/empty', '$work/octave.md')"
octave-cli --no-gui --norc --quiet --eval \
    "addpath('$source_dir/bench/octave'); bench_classify('$build/octave', '$source_dir/Utilities/Classifier', '$work/classify.md')"
octave-cli --no-gui --norc --quiet --eval \
    "addpath('$source_dir/bench/octave'); bench_peers('$build/octave', '$source_dir/Utilities/Classifier', '$source_dir/bench/peer_job.py', '$openblas_dir', $cpu, '$work/peers.md')"

model=$(lscpu | sed -n 's/^Model name: *//p' | head -1)
cores=$(lscpu -p=socket,core | grep -v '^#' | sort -u | wc -l)
caches=$(lscpu | sed -n 's/^\(L[123][a-z]*\) cache: *\(.*\)/\1 \2/p' | paste -sd ';' - | sed 's/;/; /g')
{
    echo "## Benchmark results"
    echo
    echo "Written by \`make bench\` on $(date -u '+%Y-%m-%d %H:%M UTC'). Machine: $model, $cores cores, $(nproc) logical CPUs"
    echo "($caches), Linux $(uname -r), $(c++ --version | head -1); release build (-O3, no -march)."
    echo "Load average (uptime) when the run began: $load_before (other work shares the machine, so only"
    echo "the ratios, each of two figures from the same run, carry over)."
    echo
    cat "$work/cpp.md"
    echo
    cat "$work/octave.md"
    echo
    cat "$work/peers.md"
    echo
    cat "$work/classify.md"
} > "$results"
bash "$source_dir/bench/csv_reader_bench.sh" "$work/csv_reader.md" && { echo; cat "$work/csv_reader.md"; } >> "$results"
echo "Tables written to $results"
