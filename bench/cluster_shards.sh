#!/usr/bin/env bash
# Usage: bench/cluster_shards.sh [BUILD_DIR] [REFERENCES] [QUERIES]
# Prints what Shards costs against one machine and against servers that each hold the whole
# reference set: three cluster servers in network namespaces of this machine, the job split over
# 2 and 3 of them. Needs root (namespaces) and octave-parallel; takes a few minutes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
references=${2:-200000}
queries=${3:-3000}
exec bash "$root/tests/cluster/cluster_sandbox.sh" 3 PLAIN 3600 \
    "addpath('$root/Utilities/Classifier', '$root/bench', '$root/demo', '$root/tests/cluster', '$root/tests/classify'), addpath('$build/octave'), cluster_shards('$build/octave', '$root/Utilities/Classifier', $references, $queries)"
