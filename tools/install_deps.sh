#!/usr/bin/env bash
# Installs the Debian packages that a build needs, when any is missing.
#   install_deps.sh user        the Octave plug-ins and the demo (make build, make demo)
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
developer_packages=(
    "${user_packages[@]}"
    binutils octave-parallel octave-statistics iproute2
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
    developer) packages=("${developer_packages[@]}") ;;
    bench) packages=("${bench_packages[@]}") ;;
    *) echo "usage: $0 user|developer|bench" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
