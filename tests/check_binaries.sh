#!/usr/bin/env bash
# How every plug-in binary is bound to its host: file format, the libraries it needs, what it
# exports, the host operations it imports and its symbol versions. A plug-in that starts calling a
# host operation not listed below, or links a runtime the hosts do not ship, fails here.
#
# usage: check_binaries.sh OCTAVE_DIR MATLAB_DIR WINDOWS_DIR [USERFLAGS_DIR]
# USERFLAGS_DIR is the root of the tree built with -ffast-math in the user's flags; its plug-ins
# must not carry the fast-math start-up routine, which would switch the host to flush-to-zero.
set -u
octave_dir=$1 matlab_dir=$2 windows_dir=$3 userflags_dir=${4:-}

# The plug-ins of the build (CLASSIFIER_PLUGINS, separated by semicolons).
IFS=';' read -r -a plugins <<<"${CLASSIFIER_PLUGINS:?the build sets the list of plug-ins}"

# Host operations each plug-in calls, through the frame functions it uses; CREATE is the host's
# creation call. RivalMoments reads the column count of X (mxGetN) to check its neighbour indices.
frame_ops="mxGetPr mxGetM mxGetN mxGetNumberOfElements mxIsDouble mxIsComplex mxIsSparse CREATE
           mexErrMsgTxt mexErrMsgIdAndTxt"
declare -A host_ops=([ClassMoments]=$frame_ops [ClassNeighbors]=$frame_ops [ClassScore]=$frame_ops
                     [RivalMoments]=$frame_ops)
# What each plug-in takes from the C math library (libm.so.6 on Linux, the C runtime on Windows).
declare -A math_ops=([ClassMoments]="" [ClassNeighbors]="" [ClassScore]="log" [RivalMoments]="")
# Undefined weak symbols that the compiler's start-up files reference; nothing binds them.
startup_weak="_ITM_deregisterTMCloneTable _ITM_registerTMCloneTable __gmon_start__"

failures=0
fail() { echo "FAIL $1: $2" >&2; failures=$((failures + 1)); }
words() { tr -s ' \n\t' '\n' | sed '/^$/d' | sort -u | tr '\n' ' ' | sed 's/ $//'; }
# expect_set FILE WHAT EXPECTED ACTUAL: the two word lists hold the same words.
expect_set() {
    local want got
    want=$(words <<<"$3") got=$(words <<<"$4")
    [[ "$want" == "$got" ]] || fail "$1" "$2: expected {$want}, found {$got}"
}
ops_of() { local ops=${host_ops[$1]}; echo "${ops/CREATE/$2}"; }
exists() { [[ -f "$1" ]] || { fail "$1" "missing"; return 1; }; }

# ---- ELF (Linux) ----
# Dynamic symbols as "bind ndx name[@version]", the null entry left out.
dynsyms() { readelf --dyn-syms -W "$1" | awk '$1 ~ /^[0-9]+:$/ && $8 != "" {print $5, $7, $8}'; }
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
libm_if_math() { [[ -n ${math_ops[$1]} ]] && echo libm.so.6; }

check_elf_common() { # FILE PLUGIN CREATE_CALL
    local f=$1 header syms
    header=$(readelf -h "$f")
    grep -qE 'Class: +ELF64' <<<"$header" && grep -qE 'Type: +DYN' <<<"$header" &&
        grep -qE 'Machine: +Advanced Micro Devices X86-64' <<<"$header" ||
        fail "$f" "not an ELF64 x86-64 shared object"
    syms=$(dynsyms "$f")
    expect_set "$f" "host operations imported" "$(ops_of "$2" "$3")" \
        "$(awk '$1 == "GLOBAL" && $2 == "UND" && $3 !~ /@/ {print $3}' <<<"$syms")"
    local foreign
    foreign=$(awk -v ok=" $startup_weak " '$2 == "UND" && $3 !~ /@GLIBC_/ &&
        !($1 == "GLOBAL" && $3 !~ /@/) && !($1 == "WEAK" && index(ok, " " $3 " ")) {print $3}' <<<"$syms" | words)
    [[ -z "$foreign" ]] || fail "$f" "imports from outside the host and the C library: $foreign"
    for op in ${math_ops[$2]}; do
        grep -qE "UND ${op}@GLIBC_" <<<"$syms" || fail "$f" "does not import $op from the C math library"
    done
}

check_octave() { # FILE PLUGIN
    local f=$1
    check_elf_common "$f" "$2" mxCreateDoubleMatrix
    expect_set "$f" "NEEDED" "libc.so.6 $(libm_if_math "$2")" "$(needed "$f")"
    readelf -d "$f" | grep -qE '\(SYMBOLIC\)|\(FLAGS\).*SYMBOLIC' || fail "$f" "not linked -Bsymbolic"
    ! readelf -S -W "$f" | grep -q '\.gnu\.version_d' || fail "$f" "defines symbol versions"
    expect_set "$f" "defined dynamic symbols" "mexFunction" \
        "$(dynsyms "$f" | awk '$1 != "LOCAL" && $2 != "UND" {print $3}')"
}

check_mexa64() { # FILE PLUGIN
    local f=$1 base=${1##*/}
    check_elf_common "$f" "$2" mxCreateDoubleMatrix_700
    expect_set "$f" "NEEDED" "libmx.so libmex.so libc.so.6 $(libm_if_math "$2")" "$(needed "$f")"
    expect_set "$f" "version definitions" "BASE:$base none:MEX" \
        "$(readelf -V -W "$f" | sed -n 's/.*Rev: .*Flags: \([^ ]*\) .*Name: \(.*\)$/\1:\2/p')"
    # The linker's absolute symbol for the version node MEX is not an export.
    expect_set "$f" "defined dynamic symbols" "mexFunction@@MEX" \
        "$(dynsyms "$f" | awk '$1 != "LOCAL" && $2 != "UND" && !($2 == "ABS" && $3 == "MEX") {print $3}')"
    readelf -d "$f" | grep -q '(SONAME)' || echo "note: $f has no DT_SONAME"
}

# ---- PE (Windows) ----
check_mexw64() { # FILE PLUGIN
    local f=$1 p ops
    p=$(x86_64-w64-mingw32-objdump -p "$f") || { fail "$f" "objdump cannot read it"; return; }
    grep -q 'file format pei-x86-64' <<<"$p" && grep -qE '^Magic\s+020b' <<<"$p" && grep -qx $'\tDLL' <<<"$p" ||
        fail "$f" "not a PE32+ x86-64 DLL"
    expect_set "$f" "export names" "mexFunction" \
        "$(awk '/\[Ordinal\/Name Pointer\] Table/ {on = 1; next} on && /^\t\[ *[0-9]+\]/ {print $NF; next} {on = 0}' <<<"$p")"
    expect_set "$f" "export address table entries" "00000001" \
        "$(awk '/^\tExport Address Table[ \t]+[0-9a-f]+$/ && length($NF) == 8 {print $NF}' <<<"$p")"
    # "dll name" for every import by name; the C runtime may be msvcrt or the universal CRT's API sets.
    local imports
    imports=$(awk '/DLL Name:/ {dll = tolower($3)} /^\t[0-9a-f]+\t +[0-9]+  / {print dll, $3}' <<<"$p" |
        sed -E 's/^(msvcrt\.dll|api-ms-win-crt-[a-z0-9-]+\.dll|ucrtbase\.dll) /crt /')
    expect_set "$f" "imported DLLs" "kernel32.dll libmx.dll libmex.dll crt" \
        "$(awk '/DLL Name:/ {print tolower($3)}' <<<"$p" |
            sed -E 's/^(msvcrt\.dll|api-ms-win-crt-[a-z0-9-]+\.dll|ucrtbase\.dll)$/crt/')"
    ops=$(ops_of "$2" mxCreateDoubleMatrix_700)
    expect_set "$f" "imports from libmx.dll" "$(tr ' ' '\n' <<<"$ops" | grep '^mx')" \
        "$(awk '$1 == "libmx.dll" {print $2}' <<<"$imports")"
    expect_set "$f" "imports from libmex.dll" "$(tr ' ' '\n' <<<"$ops" | grep '^mex')" \
        "$(awk '$1 == "libmex.dll" {print $2}' <<<"$imports")"
    for op in ${math_ops[$2]}; do
        grep -qx "crt $op" <<<"$imports" || fail "$f" "does not import $op from the C runtime"
    done
    # The host's error call unwinds through mexFunction: its start must head an unwind entry.
    local image rva start
    image=$(awk '/^ImageBase/ {print $2}' <<<"$p")
    rva=$(awk '/Export RVA/ {print $(NF - 2); exit}' <<<"$p")
    if [[ -n "$image" && -n "$rva" ]]; then
        start=$(printf '%016x' $((0x$image + 0x$rva)))
        grep -qE "^ [0-9a-f]+:\s$start " <<<"$p" || fail "$f" "no unwind data (.pdata) for mexFunction at $start"
    else
        fail "$f" "cannot locate mexFunction's address"
    fi
}

# ---- user flags: no fast-math start-up routine ----
check_no_fast_math() { # FILE
    readelf -S -W "$1" | grep -q '\.symtab' || { fail "$1" "no symbol table to look for set_fast_math in"; return; }
    ! nm "$1" | grep -qw set_fast_math || fail "$1" "carries the fast-math start-up routine set_fast_math"
}

for plugin in "${plugins[@]}"; do
    [[ -n ${host_ops[$plugin]+set} ]] || { fail "$plugin" "no host operations listed for it here"; continue; }
    exists "$octave_dir/$plugin.mex" && check_octave "$octave_dir/$plugin.mex" "$plugin"
    exists "$matlab_dir/$plugin.mexa64" && check_mexa64 "$matlab_dir/$plugin.mexa64" "$plugin"
    exists "$windows_dir/$plugin.mexw64" && check_mexw64 "$windows_dir/$plugin.mexw64" "$plugin"
    if [[ -n "$userflags_dir" ]]; then
        for f in "$userflags_dir/octave/$plugin.mex" "$userflags_dir/matlab/$plugin.mexa64"; do
            exists "$f" && check_no_fast_math "$f"
        done
    fi
done
[[ -n "$userflags_dir" ]] || echo "note: no user-flags tree given; fast-math start-up check skipped"

if ((failures)); then
    echo "$failures binding check(s) failed" >&2
    exit 1
fi
echo "all plug-in bindings as expected (${plugins[*]})"
