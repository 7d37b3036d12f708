#!/usr/bin/env bash
# The CSV reader against dlmread on the same file: a 200,000 x 50 file of %.6g numbers in both
# forms that read_labelled_csv reads. Each read runs in a fresh Octave, three rounds in turn;
# the table takes the fastest time and the largest memory of each. Prints the section and
# writes it to SECTION.
#   bench/csv_reader_bench.sh SECTION
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
section=$1
samples=${CSV_BENCH_SAMPLES:-200000}
features=50
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

octave=(octave-cli --no-gui --norc --quiet --no-history)
path="addpath('$source_dir/bench/octave', '$source_dir/Utilities/Classifier')"
"${octave[@]}" --eval "$path; write_bench_csv('$work/counts.csv', '$work/columns.csv', $samples, $features)"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# best[reader form] = fastest seconds; peak[...] = largest rise of the resident set, kB
declare -A best peak output
for round in 1 2 3; do
    for form in counts columns; do
        for reader in dlmread read_labelled_csv; do
            read -r seconds before after bytes < <("${octave[@]}" --eval "$path; timed_read('$reader', '$work/$form.csv')")
            key="$reader $form"
            rise=$((after - before))
            if [ -z "${best[$key]:-}" ] || awk "BEGIN { exit !($seconds < ${best[$key]}) }"; then best[$key]=$seconds; fi
            if [ -z "${peak[$key]:-}" ] || [ "$rise" -gt "${peak[$key]}" ]; then peak[$key]=$rise; fi
            output[$key]=$bytes
        done
    done
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

{
    echo "### Reading a labelled CSV file"
    echo
    echo "\`read_labelled_csv\` against \`dlmread\` on the same file, $samples samples x $features features (\`%.6g\`)"
    echo "and a class; each read in a fresh Octave, the fastest of three rounds and the largest rise of"
    echo "its resident set over what the process held before the read. Targets: time within 3 times"
    echo "dlmread's, peak memory within 3 times the file plus the output (X and y). Run on"
    echo "$(date -u '+%Y-%m-%d %H:%M UTC'); load average $load_before before the rounds, $load_after after."
    echo
    echo "| file | dlmread s | read_labelled_csv s | time ratio | file MB | output MB | peak rise MB | memory ratio | dlmread peak rise MB |"
    echo "|---|---|---|---|---|---|---|---|---|"
    for form in counts columns; do
        bytes=$(stat -c %s "$work/$form.csv")
        label="header of counts, classes 0 to 2"
        [ "$form" = columns ] && label="column names, text classes"
        awk -v label="$label" -v td="${best[dlmread $form]}" -v tr="${best[read_labelled_csv $form]}" \
            -v file="$bytes" -v out="${output[read_labelled_csv $form]}" -v rise="${peak[read_labelled_csv $form]}" \
            -v drise="${peak[dlmread $form]}" 'BEGIN {
            mb = 1048576
            printf "| %s | %.2f | %.2f | %.2f | %.1f | %.1f | %.1f | %.2f | %.1f |\n", label, td, tr, tr / td, \
                   file / mb, out / mb, rise * 1024 / mb, rise * 1024 / (file + out), drise * 1024 / mb }'
    done
} | tee "$section"
