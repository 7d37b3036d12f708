#!/usr/bin/env bash
# One line naming the machine a benchmark ran on: lscpu's model, its cores, logical CPUs and
# caches, the kernel and the compiler, for the head of every results file and section.
set -euo pipefail
model=$(lscpu | sed -n 's/^Model name: *//p' | head -1)
cores=$(lscpu -p=socket,core | grep -v '^#' | sort -u | wc -l)
caches=$(lscpu | sed -n 's/^\(L[123][a-z]*\) cache: *\(.*\)/\1 \2/p' | paste -sd ';' - | sed 's/;/; /g')
echo "Machine: $model, $cores cores, $(nproc) logical CPUs ($caches), Linux $(uname -r), $(c++ --version | head -1)."
