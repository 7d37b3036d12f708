#!/usr/bin/env bash
# The case tables on every search path this processor has, each forced through
# CLASSIFIER_SEARCH_PATH: every run meets the cases' expectations and gives the default run's bits.
# The paths the processor lacks are named; forcing one must end a ClassNeighbors call with
# ClassNeighbors:pathUnavailable, which shows that the forcing is heard. No path the processor has
# is passed over, and none may run other vectors than its name says (AVX2 estimates named
# avx2-estimates, say, but AVX-512 ones run), which would give the same bits unseen.
#
# usage: cases_on_every_path.sh PATHS_TOOL MEXHOST PLUGIN_DIR EXT CASES DEFAULT_RESULTS WORK
set -u
paths_tool=$1 mexhost=$2 plugin_dir=$3 ext=$4 cases=$5 default_results=$6 work=$7
mkdir -p "$work"
failures=0 ran=0 lacked=()
while read -r verdict path; do
    if [[ $verdict == misnamed ]]; then
        echo "FAIL $path: its paths are not the vectors it names" >&2
        failures=$((failures + 1))
        continue
    fi
    if [[ $verdict == lacks ]]; then
        lacked+=("$path")
        # One ClassNeighbors case, forced onto the missing path: the call must be refused.
        out=$(CLASSIFIER_SEARCH_PATH=$path "$mexhost" run "$plugin_dir" "$ext" "$cases" "$work/$path.results" 2>&1)
        grep -q 'ClassNeighbors:pathUnavailable' "$work/$path.results" ||
            { echo "FAIL $path: forcing a path this processor lacks was not refused" >&2; failures=$((failures + 1)); }
        continue
    fi
    ran=$((ran + 1))
    CLASSIFIER_SEARCH_PATH=$path "$mexhost" run "$plugin_dir" "$ext" "$cases" "$work/$path.results" ||
        { echo "FAIL $path: the run failed" >&2; failures=$((failures + 1)); continue; }
    "$mexhost" check "$cases" "$work/$path.results" ||
        { echo "FAIL $path: results differ from the cases' expectations" >&2; failures=$((failures + 1)); }
    "$mexhost" same "$cases" "$default_results" "$work/$path.results" ||
        { echo "FAIL $path: results differ from the default path's" >&2; failures=$((failures + 1)); }
    echo "ran the case tables on $path"
done < <("$paths_tool")
[[ $ran -gt 0 ]] || { echo "FAIL: no search path ran" >&2; failures=$((failures + 1)); }
[[ ${#lacked[@]} -eq 0 ]] || echo "this processor lacks the search paths ${lacked[*]}; they were not run"
exit $((failures > 0))
