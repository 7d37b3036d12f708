#!/usr/bin/env bash
# Usage: build_parallel_tls.sh PREFIX
#
# Builds Octave's parallel package with TLS (GnuTLS, SRP passwords) from Debian's source package of
# the octave-parallel version installed, and installs it into the package prefix PREFIX, whose
# list is PREFIX/octave_packages; the system's package stays as it is. The source's configure turns
# TLS off without pkg-config, which the source package's build dependencies leave out; the source
# and its patches are Debian's. Nothing to do when PREFIX holds that version already. Where the
# source cannot be had, one line says so and the script ends without error: what needs TLS then
# reports itself skipped.
#
# Needs a deb-src entry and the build's packages (tools/install_deps.sh cluster adds both);
# nothing here needs root.
set -uo pipefail

prefix=$(realpath -m "$1")
version=$(dpkg-query -W -f='${Version}' octave-parallel 2>/dev/null)
stamp=$prefix/built-from
[ -n "$version" ] || { echo "The parallel package with TLS is not built: octave-parallel is not installed."; exit 0; }
[ "$(cat "$stamp" 2>/dev/null)" = "octave-parallel $version" ] && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
if ! apt-get source -qq "octave-parallel=$version" >source.log 2>&1; then
    echo "The parallel package with TLS is not built: Debian's source of octave-parallel $version" \
         "cannot be had ($(grep -m 1 '^E:' source.log || tail -n 1 source.log))."
    exit 0
fi
echo "Building the parallel package $version with TLS into $prefix (a few minutes, once)"
source_dir=$(find . -maxdepth 1 -type d -name 'octave-parallel-*' | head -n 1)
# Debian's patches change configure.ac, so the build scripts are made anew from it.
(cd "$source_dir/src" && autoreconf -fi) >autoreconf.log 2>&1 || { cat autoreconf.log; exit 1; }
tar -czf parallel.tar.gz --exclude=debian "$source_dir"
rm -rf "$prefix" && mkdir -p "$prefix"
octave-cli --no-gui --norc --quiet --no-history --eval \
    "pkg ('prefix', '$prefix', '$prefix'); pkg ('local_list', '$prefix/octave_packages');
     pkg ('install', '-local', '-nodeps', '-verbose', 'parallel.tar.gz')" >install.log 2>&1 \
    || { tail -n 40 install.log; echo "The parallel package did not build (above)."; exit 1; }
interface=$(find "$prefix" -name parallel_interface.oct | head -n 1)
if ! ldd "$interface" | grep -q libgnutls || [ -z "$(find "$prefix" -name parallel_generate_srp_data.oct)" ]; then
    grep -i 'tls' install.log
    echo "The parallel package was built without TLS (above)."
    exit 1
fi
echo "octave-parallel $version" > "$stamp"
