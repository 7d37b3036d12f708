#!/usr/bin/env bash
# Usage: bench/cluster_memory.sh [BUILD_DIR] [REFERENCES] [QUERIES]
# Prints a reference set too large for one server's memory classified exactly on three with
# Shards: three cluster servers in network namespaces of this machine, each on a third of its
# processors and with every process's address space limited (ulimit -v) to a third of the set
# plus 280 MB, less than the set itself. Needs root (namespaces) and octave-parallel.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
references=${2:-3000000}
queries=${3:-3000}
features=20
# The set with its labels, in kB: features + 1 doubles per reference.
set_kb=$(( references * (features + 1) * 8 / 1024 ))
export SERVER_ADDRESS_SPACE_KB=$(( set_kb / 3 + 280 * 1024 ))
export SERVER_CPUS=$(bash "$root/bench/cpu_parts.sh" 3)
exec bash "$root/tests/cluster/cluster_sandbox.sh" 3 PLAIN 3600 \
    "addpath('$root/Utilities/Classifier', '$root/bench', '$root/demo', '$root/tests/cluster', '$root/tests/classify'), addpath('$build/octave'), cluster_memory('$build/octave', '$root/Utilities/Classifier', $references, $queries, $features, $SERVER_ADDRESS_SPACE_KB * 1024)"
