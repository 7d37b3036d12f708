#!/usr/bin/env bash
# Usage: bench/cluster_shards.sh [BUILD_DIR] [REFERENCES] [QUERIES]
# Prints what Shards costs against one machine and against servers that each hold the whole
# reference set: 2, then 3 cluster servers in network namespaces of this machine, each pinned to
# its share of the processors, so that the servers have one machine's cores in all. Needs root
# (namespaces) and octave-parallel; takes a few minutes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
references=${2:-200000}
queries=${3:-3000}
for servers in 2 3; do
    SERVER_CPUS=$(bash "$root/bench/cpu_parts.sh" $servers) bash "$root/tests/cluster/cluster_sandbox.sh" $servers PLAIN 3600 \
        "addpath('$root/Utilities/Classifier', '$root/bench', '$root/demo', '$root/tests/cluster', '$root/tests/classify'), addpath('$build/octave'), cluster_shards('$build/octave', '$root/Utilities/Classifier', $references, $queries, $servers)"
done
