#!/usr/bin/env bash
# Usage: bench/cluster_sections.sh BUILD_DIR FOLDER
# The cluster sections of the benchmark results, written to FOLDER as cluster.md, shards.md and
# memory.md (run_bench.sh puts them in results.md): the cluster path against Workers, a reference
# set split over the servers against one machine, and one too large for a server's memory. They
# need root, for the servers' network namespaces; elsewhere each section says why not.
set -euo pipefail
build=$(cd "$1" && pwd)
folder=$2
source_dir=$(cd "$(dirname "$0")/.." && pwd)

# section NAME TITLE DESCRIPTION COMMAND...: the command's output under its title and description.
section() {
    local name=$1 title=$2 description=$3 load status=0
    shift 3
    load=$(uptime | sed 's/.*load average: *//')
    "$@" > "$folder/$name.txt" || status=$?
    [ $status = 0 ] || [ $status = 77 ] || { cat "$folder/$name.txt"; exit $status; }
    {
        echo "### $title"
        echo
        echo "$description; one run of each. Load average when it began: $load." | fmt -w 104
        echo
        echo '```'
        cat "$folder/$name.txt"
        echo '```'
    } > "$folder/$name.md"
}

section cluster "Octave: the cluster path against Workers" \
    "local_gaussian_classify with 'Workers' 4 against 'Cluster' of one server with 4 local processes, both on this machine (the server in a network namespace of its own), as bench/cluster_overhead.sh prints it" \
    bash "$source_dir/bench/cluster_overhead.sh" "$build" 4 "[1000 10000 100000]"
section shards "Octave: a reference set split over the servers (Shards)" \
    "local_gaussian_classify on one machine against 'Cluster' of 2 and 3 servers, each holding the whole set or, with 'Shards', its part; servers and client on this machine, each server in a network namespace of its own and pinned to its share of the processors (the servers have one machine's cores in all), as bench/cluster_shards.sh prints it" \
    bash "$source_dir/bench/cluster_shards.sh" "$build" 300000 20000
section memory "Octave: a reference set too large for one server's memory" \
    "local_gaussian_classify on one machine without a limit against 'Cluster' of one server holding the whole set and of 3 servers with 'Shards' (with a process per processor and with one process per server), every server process limited in its address space to less than the set (ulimit -v), each server on a third of this machine's processors, in a network namespace of its own, as bench/cluster_memory.sh prints it" \
    bash "$source_dir/bench/cluster_memory.sh" "$build" 3000000 3000
