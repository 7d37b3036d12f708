#!/usr/bin/env bash
# The fit against one classification call (demo/fit_cost.m) on the bundled data sets and three
# larger ones exported to a scratch folder, written as a section of make bench's results with its
# machine and load.
#   bench/fit_cost.sh BUILD_DIR SECTION_FILE
set -euo pipefail
build=$(cd "$1" && pwd)
section=$2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 "$source_dir/bench/export_fit_cost_sets.py" "$work" > /dev/null
load_before=$(uptime | sed 's/.*load average: *//')
octave-cli --no-gui --norc --quiet --no-history --eval \
    "addpath('$source_dir/demo', '$source_dir/Utilities/Classifier'), addpath('$build/octave'), fit_cost('$work/breast_cancer.csv', '$work/digits.csv', '$work/arrhythmia.csv')" \
    > "$work/table.md"
load_after=$(uptime | sed 's/.*load average: *//')
{
    echo "### Octave: the fit against one classification call"
    echo
    echo "A local_gaussian_fit with its defaults against one leave-one-out local_gaussian_classify call on"
    echo "the same standardised set at 10 neighbours per class, against the same fit with local priors"
    echo "('LocalPriors' true) and against the fit without any new choice of its defaults ('PrincipalAxes'"
    echo "false, 'NormalScores' false, 'FeatureWeights' false and 'Shrinkage' 0; the averaging costs the fit"
    echo "nothing); every core, medians"
    echo "of 5 runs in rotating order of demo/fit_cost.m. iris.csv and"
    echo "wine_data.csv are bundled; breast_cancer.csv and digits.csv are scikit-learn's, arrhythmia.csv"
    echo "Octave's statistics package's (features without gaps, classes of 9 or more samples). Run on $(date -u '+%Y-%m-%d %H:%M UTC'), Octave $(octave-cli --version | sed -n '1s/.*version //p')."
    echo "$(bash "$source_dir/bench/machine.sh") Load average before: $load_before; after: $load_after."
    echo
    cat "$work/table.md"
} > "$section"
