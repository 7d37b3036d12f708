#!/usr/bin/env bash
# Held-out accuracy against scikit-learn's peers, tables in bench/accuracy/results.md, closed by
# the machine they ran on.
# usage: bench/accuracy/run_accuracy.sh [build folder, default build]
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build=$repo/$build ;; esac
results=$repo/bench/accuracy/results.md
/usr/bin/python3 "$repo/bench/accuracy/accuracy_bench.py" "$repo" "$build/octave" "$results"
{ echo; bash "$repo/bench/machine.sh"; } >> "$results"
