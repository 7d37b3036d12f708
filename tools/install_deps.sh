#!/usr/bin/env bash
# Installs the Debian packages that a build needs, when any is missing.
#   install_deps.sh user        the Octave plug-ins and the demo (make build, make demo)
#   install_deps.sh cluster     the user's, and the parallel package rebuilt with TLS from
#                               Debian's source package (make parallel-tls)
#   install_deps.sh developer   every host, the sanitizers, the fuzzers and the benchmarks
#                               (make test, make dist, make fuzz)
#   install_deps.sh bench       the developer's, and the benchmarks' peers and data (make bench,
#                               make bench-accuracy)
set -euo pipefail

user_packages=(
    cmake make g++
    octave liboctave-dev
    # the demo's picture: Octave's command-line host draws through gnuplot, with FreeFont text
    gnuplot-nox fonts-freefont-otf
)
# The parallel package rebuilt with TLS (tools/build_parallel_tls.sh): Debian's source package,
# fetched with dpkg-dev's tools, and what its build needs beside the user's packages (its manual is
# made with texinfo); the script below also installs the source's own build dependencies.
cluster_packages=(
    "${user_packages[@]}"
    octave-parallel dpkg-dev pkg-config libgnutls28-dev autoconf automake texinfo
)
developer_packages=(
    "${cluster_packages[@]}"
    binutils octave-statistics iproute2
    g++-mingw-w64-x86-64 wine wine64
    libgtest-dev libbenchmark-dev
    clang libclang-rt-14-dev valgrind
    # the check of the documents' quotes of benchmark results (tests/docs)
    python3
)
# The peers of the classification benchmarks, in Debian's python: scikit-learn and FAISS, their
# thread pools set through threadpoolctl. Their OpenBLAS is fetched, not installed
# (bench/unpacked_openblas.sh).
bench_packages=(
    "${developer_packages[@]}"
    python3-sklearn python3-faiss python3-threadpoolctl
    # the real data sets of R packages (make bench-accuracy): mlbench's, those of development;
    # kernlab's, modeldata's, TH.data's and MASS's, added after the defaults were fixed; caret's
    # and AER's, added after the normal scores
    r-cran-mlbench r-cran-kernlab r-cran-modeldata r-cran-th.data r-cran-mass r-cran-caret r-cran-aer
    # two real data sets of the accuracy benchmark (make bench-accuracy)
    octave-statistics
)

case "${1:-}" in
    user) packages=("${user_packages[@]}") ;;
    cluster) packages=("${cluster_packages[@]}") ;;
    developer) packages=("${developer_packages[@]}") ;;
    bench) packages=("${bench_packages[@]}") ;;
    *) echo "usage: $0 user|cluster|developer|bench" >&2; exit 2 ;;
esac

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# The deb-src entry of the archive and suite that octave-parallel comes from, as apt already uses
# them (their signing key included), in a file of its own; nothing when that file is there.
source_entry=/etc/apt/sources.list.d/neighbourmoments-sources.sources
add_source_entry() {
    [ -f "$source_entry" ] && return 0
    local site suite component entry file position signed_by
    read -r site suite < <(apt-cache policy octave-parallel | awk '$2 ~ /^[a-z]+:\/\// {print $2, $3; exit}')
    [ -n "${suite:-}" ] || return 1
    component=${suite##*/} suite=${suite%/*}
    entry=$(apt-get indextargets --format '$(SOURCESENTRY)' "Site: $site" "Release: $suite" "Component: $component" | head -n 1)
    file=${entry%:*} position=${entry##*:}
    case "$file" in
        *.sources) # the position-th stanza's key, continuation lines and all
            signed_by=$(awk -v n="$position" 'BEGIN {RS = ""} NR == n' "$file" \
                | awk '/^Signed-By:/ {on = 1; print; next} on && /^[ \t]/ {print; next} {on = 0}') ;;
        *) # the one-line form: signed-by among the options of the entry's line
            signed_by=$(sed -n "${position}p" "$file" | grep -o 'signed-by=[^] ]*' | sed 's/^signed-by=/Signed-By: /') ;;
    esac
    printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n%s\n' "$site" "$suite" "$component" "$signed_by" \
        | $sudo tee "$source_entry" >/dev/null
}

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The source of octave-parallel, for its build with TLS: the archive's index of sources is fetched,
# and the source's own build dependencies installed, whenever apt does not know the source yet.
if [ "$1" != user ]; then
    add_source_entry || true
    if ! apt-cache showsrc octave-parallel 2>/dev/null | grep -q '^Package: octave-parallel'; then
        if $sudo apt-get update -qq; then
            DEBIAN_FRONTEND=noninteractive $sudo apt-get build-dep -y -qq octave-parallel \
                || echo "The build dependencies of Debian's source of octave-parallel could not be installed."
        else
            echo "The index of Debian's sources could not be fetched."
        fi
    fi
fi
