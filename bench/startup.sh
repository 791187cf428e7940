#!/bin/sh
# Measures one whole run of stringa against the C stdio floor (c_floor):
# instructions executed (callgrind: the same count on every run, whatever
# else the machine is doing) and peak resident memory (GNU time).
#
#   bench/startup.sh [BUILD_DIR]      default: build/release
#
# Exits with 1 when stringa needs more than 2.5 times the floor's
# instructions or 2 times its memory.
set -eu
build=${1:-build/release}
cmake --build "$build" --target stringa c_floor >/dev/null

instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
peak_kib() {
    /usr/bin/time -f '%M' "$1" 2>&1 >/dev/null
}

program=$build/stringa
floor=$build/bench/c_floor
program_instructions=$(instructions "$program")
floor_instructions=$(instructions "$floor")
program_kib=$(peak_kib "$program")
floor_kib=$(peak_kib "$floor")

awk -v pi="$program_instructions" -v fi="$floor_instructions" -v pk="$program_kib" -v fk="$floor_kib" 'BEGIN {
    printf "%-14s %14s %12s\n", "", "instructions", "peak KiB"
    printf "%-14s %14d %12d\n", "stringa", pi, pk
    printf "%-14s %14d %12d\n", "C stdio floor", fi, fk
    printf "%-14s %13.2fx %11.2fx   (goal: at most 2.50x and 2.00x)\n", "ratio", pi / fi, pk / fk
    exit !(pi <= 2.5 * fi && pk <= 2 * fk)
}'
