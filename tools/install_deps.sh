#!/usr/bin/env bash
# Installs the Debian packages that building, testing and the demo need, when any is missing.
# With the argument "bench", also what the benchmarks' peer needs (make bench only).
set -euo pipefail

packages=(
    cmake make g++ binutils
    octave liboctave-dev octave-parallel
    g++-mingw-w64-x86-64 wine wine64
    libgtest-dev libbenchmark-dev
    clang libclang-rt-14-dev valgrind
)
# The peer of the classification benchmark: scikit-learn, its BLAS held to one thread.
if [ "${1:-}" = bench ]; then
    packages+=(python3-sklearn python3-threadpoolctl)
fi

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
