#!/usr/bin/env bash
# Usage: bench/cpu_parts.sh PARTS
# Prints the processors this process may use in PARTS lists as equal as can be, by spaces, as
# cluster_sandbox.sh's SERVER_CPUS takes them: that many servers on the client's cores in all.
set -euo pipefail
parts=$1
cpus=($(taskset -pc $$ | sed 's/.*: *//' | tr ',' '\n' | awk -F- '{ last = NF > 1 ? $2 : $1; for (c = $1; c <= last; c++) print c }'))
count=${#cpus[@]}
[ "$count" -ge "$parts" ] || { echo "$parts servers need $parts processors; this process has $count" >&2; exit 1; }
lists=()
for part in $(seq 0 $((parts - 1))); do
    first=$(( part * count / parts )) last=$(( (part + 1) * count / parts - 1 ))
    lists+=("$(IFS=,; echo "${cpus[*]:first:last - first + 1}")")
done
echo "${lists[*]}"
