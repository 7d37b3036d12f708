#!/usr/bin/env bash
# How every plug-in binary is bound to its host: file format, the libraries it needs, what it
# exports, the host operations it imports and its symbol versions. A plug-in that starts calling a
# host operation not listed below, or links a runtime the hosts do not ship, fails here. So does
# one that would not load on an older Linux (a C library version newer than the oldest supported,
# or a run path naming a folder of the build machine), one that ships debug information (or, on
# Windows, a symbol table), and one without its unwind tables.
#
# usage: check_binaries.sh PLUGIN_TABLE OCTAVE_DIR MATLAB_DIR WINDOWS_DIR [USERFLAGS_DIR]
# PLUGIN_TABLE is the plug-in table as `mexhost plugins` writes it: every plug-in in it is required,
# with the math functions it names. An empty directory argument skips that host (an archive holds
# no Octave binaries). Every plug-in file in a given directory is checked. USERFLAGS_DIR is the
# root of the tree built with -ffast-math in the user's flags; its plug-ins must not carry the
# fast-math start-up routine, which would switch the host to flush-to-zero.
set -u
plugin_table=$1 octave_dir=$2 matlab_dir=$3 windows_dir=$4 userflags_dir=${5:-}

# Columns: name, outputs, inputs, count inputs, math functions (lists joined by commas, - for none).
declare -A math_ops=()
plugins=()
while read -r name _ _ _ math; do
    plugins+=("$name")
    math_ops[$name]=${math//,/ }
    [[ $math != - ]] || math_ops[$name]=""
done < <(grep -v '^#' "$plugin_table")
((${#plugins[@]})) || { echo "FAIL $plugin_table: no plug-in in the table" >&2; exit 1; }
# The oldest C library the Linux plug-ins load with: no symbol version newer than this is needed.
oldest_glibc=2.17

# Host operations every plug-in calls, through the frame functions it uses; CREATE is the host's
# creation call. RivalMoments reads the column count of X (mxGetN) to check its neighbour indices.
frame_ops="mxGetPr mxGetM mxGetN mxGetNumberOfElements mxIsDouble mxIsComplex mxIsSparse CREATE
           mexErrMsgTxt mexErrMsgIdAndTxt"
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
# ClassNeighbors also asks for its feature matrices' dimension counts, to refuse arrays of more than
# two dimensions: DIMENSIONS, the host's call for it (the 32-bit one in MATLAB, as its creation call).
declare -A plugin_ops=([ClassNeighbors]=DIMENSIONS)
ops_of() { # PLUGIN CREATE_CALL
    local ops="$frame_ops ${plugin_ops[$1]:-}" dimensions=mxGetNumberOfDimensions
    [[ $2 != *_700 ]] || dimensions=mxGetNumberOfDimensions_700
    ops=${ops/CREATE/$2}
    echo "${ops/DIMENSIONS/$dimensions}"
}
exists() { [[ -f "$1" ]] || { fail "$1" "missing"; return 1; }; }
known() { [[ -v "math_ops[$2]" ]] || { fail "$1" "plug-in $2 is not in the plug-in table"; return 1; }; }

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
    check_elf_loads_anywhere "$f"
    check_elf_shipped_form "$f"
}

# Every symbol version the loader must find: GLIBC_ versions up to the oldest supported C library,
# nothing else. A newer one is named with the symbols that need it.
check_elf_loads_anywhere() { # FILE
    local f=$1 need v too_new=""
    for need in $(readelf -V -W "$f" | awk '/ File: / {file = $5} / Name: / && file {print file ":" $3}'); do
        v=${need#*:GLIBC_}
        if [[ $v == "$need" || ! $v =~ ^[0-9.]+$ ]]; then
            too_new+=" $need"
        elif [[ $(printf '%s\n' "$v" "$oldest_glibc" | sort -V | tail -n 1) != "$oldest_glibc" ]]; then
            too_new+=" $need ($(dynsyms "$f" | awk -v v="@GLIBC_$v" '$2 == "UND" && index($3, v) {sub(/@.*/, "", $3); print $3}' | words))"
        fi
    done
    [[ -z "$too_new" ]] || fail "$f" "needs symbol versions other than GLIBC_$oldest_glibc and older:$too_new"
    local paths
    paths=$(readelf -d "$f" | sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]/\1 \2/p')
    [[ -z "$paths" ]] || fail "$f" "carries a run path: $paths"
}

# What the host needs and no more: no debug information, but the unwind tables (.eh_frame), which
# an error raised through the plug-in needs.
check_elf_shipped_form() { # FILE
    local sections
    sections=$(readelf -S -W "$1" | sed -n 's/^ *\[ *[0-9]*\] \([^ ]*\) .*/\1/p')
    ! grep -q '^\.debug' <<<"$sections" || fail "$1" "carries debug information: $(grep '^\.debug' <<<"$sections" | words)"
    grep -qx '\.eh_frame' <<<"$sections" || fail "$1" "has no unwind tables (.eh_frame)"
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
    # Stripped of what the host does not need, the unwind tables kept.
    local sections section
    sections=$(x86_64-w64-mingw32-objdump -h "$f" | awk '$1 ~ /^[0-9]+$/ {print $2}')
    ! grep -q '^\.debug' <<<"$sections" || fail "$f" "carries debug information: $(grep '^\.debug' <<<"$sections" | words)"
    x86_64-w64-mingw32-objdump -t "$f" | grep -qx 'no symbols' || fail "$f" "carries a symbol table"
    for section in .pdata .xdata; do
        grep -qx "\\$section" <<<"$sections" || fail "$f" "has no unwind tables ($section)"
    done
}

# ---- user flags: no fast-math start-up routine ----
check_no_fast_math() { # FILE
    readelf -S -W "$1" | grep -q '\.symtab' || { fail "$1" "no symbol table to look for set_fast_math in"; return; }
    ! nm "$1" | grep -qw set_fast_math || fail "$1" "carries the fast-math start-up routine set_fast_math"
}

# The plug-ins with SUFFIX in DIR: the required ones and any other found there.
plugins_in() { # DIR SUFFIX
    { printf '%s\n' "${plugins[@]}"; find "$1" -maxdepth 1 -name "*.$2" -printf '%f\n' | sed "s/\.$2\$//"; } | sort -u
}
# check_dir DIR SUFFIX CHECK...: each CHECK on every plug-in of DIR.
checked=0
check_dir() {
    local dir=$1 suffix=$2 plugin check
    shift 2
    [[ -n "$dir" ]] || return
    for plugin in $(plugins_in "$dir" "$suffix"); do
        exists "$dir/$plugin.$suffix" && known "$dir/$plugin.$suffix" "$plugin" || continue
        for check in "$@"; do
            "$check" "$dir/$plugin.$suffix" "$plugin"
        done
        checked=$((checked + 1))
    done
}

check_dir "$octave_dir" mex check_octave
check_dir "$matlab_dir" mexa64 check_mexa64
check_dir "$windows_dir" mexw64 check_mexw64
if [[ -n "$userflags_dir" ]]; then
    # Built for the user's flags: they load wherever the others do, and carry no fast-math start-up.
    check_dir "$userflags_dir/octave" mex check_no_fast_math check_elf_loads_anywhere
    check_dir "$userflags_dir/matlab" mexa64 check_no_fast_math check_elf_loads_anywhere
else
    echo "note: no user-flags tree given; fast-math start-up check skipped"
fi

if ((failures)); then
    echo "$failures binding check(s) failed" >&2
    exit 1
fi
echo "all plug-in bindings as expected ($checked binaries)"
