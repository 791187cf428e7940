#!/bin/sh
# Gives the exe $1 a Delay Import Directory in its header (entry 13 of the
# data directories: an address and a size, 8 bytes in all), as a linker
# that makes delay-load tables for Windows' loader would. MinGW's dlltool
# makes its delay-load tables without one.
set -eu
exe=$1
# The PE header's offset, at 0x3c; then the signature (4 bytes), the file
# header (20) and the PE32 optional header's fields before the directories (96).
pe_header=$(od -An -t u4 -j 60 -N 4 "$exe" | tr -d ' ')
printf '\000\020\000\000\100\000\000\000' |
    dd of="$exe" bs=1 seek=$((pe_header + 4 + 20 + 96 + 13 * 8)) conv=notrunc 2>/dev/null
