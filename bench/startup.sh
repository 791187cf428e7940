#!/bin/sh
# Measures one whole run of stringa against two floors that write the same
# lines: through std::cout, as stringa must (iostream_floor), and through C
# stdio (c_floor). Instructions executed are counted by callgrind, the same
# count on every run whatever else the machine is doing; peak resident
# memory by GNU time, the least of repeated runs, which the page cache and
# the scheduler can only raise.
#
#   bench/startup.sh [BUILD_DIR] [RUNS]      default: build/release 5
#
# Every program runs in one fixed environment, since a static C library
# reads every variable at start-up: the caller's environment then changes
# no figure. Exits with 1 when stringa needs more than 1.25 times the
# iostream floor's instructions or 128 KiB more than its memory.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/release}
runs=${2:-5}
cmake --build "$build" --target stringa c_floor iostream_floor

in_fixed_environment() {
    env -i PATH=/usr/bin:/bin LC_ALL=C "$@"
}
instructions() {
    # callgrind reports on stderr; the program's own output is dropped.
    # shellcheck disable=SC2069
    in_fixed_environment valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
peak_kib() {
    # shellcheck disable=SC2069
    in_fixed_environment /usr/bin/time -f '%M' "$1" 2>&1 >/dev/null
}
# `runs` runs of the measurement $1 on the program $2, in increasing order;
# fails when a run gives no number (the measuring tool missing or failing).
sorted_runs() {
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
    done | sort -n
}
median() { sorted_runs "$@" | awk '{ value[NR] = $1 } END { if (NR == 0) exit 1; print value[int((NR + 1) / 2)] }'; }
least() { sorted_runs "$@" | head -n 1; }

program=$build/stringa
iostream_floor=$build/bench/iostream_floor
c_floor=$build/bench/c_floor
bench/describe_machine.sh "$program"
echo "instructions: median of $runs runs; peak resident memory: least of $runs runs"

program_instructions=$(median instructions "$program")
iostream_instructions=$(median instructions "$iostream_floor")
c_instructions=$(median instructions "$c_floor")
program_kib=$(least peak_kib "$program")
iostream_kib=$(least peak_kib "$iostream_floor")
c_kib=$(least peak_kib "$c_floor")
awk -v pi="$program_instructions" -v ii="$iostream_instructions" -v ci="$c_instructions" \
    -v pk="$program_kib" -v ik="$iostream_kib" -v ck="$c_kib" 'BEGIN {
    printf "%-18s %14s %10s\n", "", "instructions", "peak KiB"
    printf "%-18s %14d %10d\n", "stringa", pi, pk
    printf "%-18s %14d %10d\n", "iostream floor", ii, ik
    printf "%-18s %14d %10d\n", "C stdio floor", ci, ck
    printf "%-18s %13.2fx %+10d   (goal: at most 1.25x and +128 KiB)\n", "stringa / iostream", pi / ii, pk - ik
    printf "%-18s %13.2fx %9.2fx\n", "stringa / C stdio", pi / ci, pk / ck
    if (pi > 1.25 * ii || pk > ik + 128) {
        print "FAILED: stringa needs more than its goals allow beyond the iostream floor"
        exit 1
    }
}'
