#!/usr/bin/env bash
# Prints a folder holding Debian's OpenBLAS (libopenblas0-pthread: its libblas.so.3 and
# liblapack.so.3), downloaded and unpacked under CACHE_DIR the first time, never installed: the
# peers load it through LD_LIBRARY_PATH and the machine's BLAS stays as it is.
#   bench/unpacked_openblas.sh CACHE_DIR
set -euo pipefail
package=libopenblas0-pthread
cache=$1
lib=$cache/root/usr/lib/x86_64-linux-gnu/openblas-pthread
if [ ! -e "$lib/libblas.so.3" ]; then
    download=$(mktemp -d)
    trap 'rm -rf "$download"' EXIT
    chmod a+rwx "$download"   # apt fetches as its own unprivileged user where it can write
    if ! (cd "$download" && apt-get download -qq "$package") >&2; then
        # Package lists that are missing or stale name no file that can be fetched.
        sudo=""
        [ "$(id -u)" -eq 0 ] || sudo="sudo"
        $sudo apt-get update -qq >&2
        (cd "$download" && apt-get download -qq "$package") >&2
    fi
    rm -rf "$cache/root"
    mkdir -p "$cache"
    dpkg -x "$download"/"$package"_*.deb "$cache/root"
fi
echo "$lib"
