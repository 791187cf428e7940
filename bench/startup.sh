#!/bin/sh
# Measures one whole run of stringa against the C stdio floor (c_floor):
# instructions executed (callgrind: the same count on every run, whatever
# else the machine is doing) and peak resident memory (GNU time), each the
# median of repeated runs, with the CPU and the compiler they belong to.
#
#   bench/startup.sh [BUILD_DIR] [RUNS]      default: build/release 5
#
# Exits with 1 when stringa needs more than 2.5 times the floor's
# instructions or 2 times its memory.
set -eu
build=${1:-build/release}
runs=${2:-5}
cmake --build "$build" --target stringa c_floor

instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
peak_kib() {
    /usr/bin/time -f '%M' "$1" 2>&1 >/dev/null
}
# The median of `runs` runs of the measurement $1 on the program $2; fails
# when a run gives no number (the measuring tool missing or failing).
median() {
    i=0
    while [ "$i" -lt "$runs" ]; do
        value=$("$1" "$2") || true
        case $value in
        '' | *[!0-9]*)
            echo "startup.sh: $1 of $2 gave no number: '$value'" >&2
            return 1
            ;;
        esac
        echo "$value"
        i=$((i + 1))
    done | sort -n | awk -v runs="$runs" '{ value[NR] = $1 } END { if (NR != runs) exit 1; print value[int((NR + 1) / 2)] }'
}

program=$build/stringa
floor=$build/bench/c_floor
"$(dirname "$0")/describe_machine.sh" "$build"
echo "medians of $runs runs"

program_instructions=$(median instructions "$program")
floor_instructions=$(median instructions "$floor")
program_kib=$(median peak_kib "$program")
floor_kib=$(median peak_kib "$floor")
awk -v pi="$program_instructions" -v fi="$floor_instructions" \
    -v pk="$program_kib" -v fk="$floor_kib" 'BEGIN {
    printf "%-14s %14s %12s\n", "", "instructions", "peak KiB"
    printf "%-14s %14d %12d\n", "stringa", pi, pk
    printf "%-14s %14d %12d\n", "C stdio floor", fi, fk
    printf "%-14s %13.2fx %11.2fx   (goal: at most 2.50x and 2.00x)\n", "ratio", pi / fi, pk / fk
    exit !(pi <= 2.5 * fi && pk <= 2 * fk)
}'
