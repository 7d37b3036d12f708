#!/bin/bash
# Runs one plug-in's fuzzer for a bounded time, from the corpus kept in the repository (read only)
# and a work corpus that collects the new inputs. Any finding fails the run; the input is kept in
# the work directory and printed as a case block, ready for a regression table.
#
#   run_fuzzer.sh FUZZER REPOSITORY_CORPUS WORK_DIR SECONDS     (FUZZ_SECONDS overrides SECONDS)
set -u
fuzzer=$1 corpus=$2 work=$3 seconds=${FUZZ_SECONDS:-$4}
mkdir -p "$work/corpus"
rm -f "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*
# A smaller quarantine keeps three sessions at once within a small machine's memory. The plug-ins
# ask the C library for their working memory (fewer threads' worth when it refuses, outOfMemory
# when even one thread's is refused), so a size beyond the sanitizer's own limit must come back
# null, as the C library gives it, rather than end the session.
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:quarantine_size_mb=64:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1
"$fuzzer" -max_total_time="$seconds" -timeout=20 -max_len=2048 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/" "$work/corpus" "$corpus" >"$work/log" 2>&1
status=$?
grep -E "^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)|cov:" "$work/log" | tail -n 5
if [ $status -ne 0 ]; then
    tail -n 60 "$work/log"
    for finding in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
        [ -e "$finding" ] && echo "finding: $finding" && FUZZ_PRINT_CASE=1 "$fuzzer" "$finding" 2>/dev/null
    done
    exit 1
fi
