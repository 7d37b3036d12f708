#!/usr/bin/env bash
# Installs the Debian packages that building, testing and the demo need, when any is missing.
set -euo pipefail

packages=(
    cmake make g++ binutils
    octave liboctave-dev octave-parallel
    # the demo's picture: Octave's command-line host draws through gnuplot, with FreeFont text
    gnuplot-nox fonts-freefont-otf
    g++-mingw-w64-x86-64 wine wine64
    libgtest-dev libbenchmark-dev
    clang libclang-rt-14-dev valgrind
)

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
