#!/usr/bin/env bash
# Usage: bench/cluster_overhead.sh [BUILD_DIR] [WORKERS] [QUERY_COUNTS]
# Prints what the Cluster path of local_gaussian_classify costs against Workers on one machine
# (one cluster server in a network namespace of this machine), and from what job size a cluster
# of such machines pays off. Needs root (namespaces) and octave-parallel; takes a few minutes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
workers=${2:-4}
queries=${3:-"[1000 10000 100000]"}
exec bash "$root/tests/cluster/cluster_sandbox.sh" 1 PLAIN 3600 \
    "addpath('$root/Utilities/Classifier', '$root/demo', '$root/bench', '$root/tests/cluster', '$root/tests/classify'), addpath('$build/octave'), cluster_overhead('$build/octave', '$root/Utilities/Classifier', $workers, $queries)"
