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
# no figure. Exits with 1 when stringa needs more than 1.05 times the
# iostream floor's instructions or 128 KiB more than its memory.
#
# Before anything is measured, the floors must be built as stringa is
# (static, with the same optimisation); and on every run the goal is
# proven: a floor padded with about 6% more instructions must fail it, and
# a floor linked dynamically must not pass for a floor.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/release}
runs=${2:-5}
cmake --build "$build" --target stringa c_floor iostream_floor iostream_floor_padded iostream_floor_dynamic

max_ratio=1.05
max_extra_kib=128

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

# Whether the program $1 is linked statically: it names no interpreter.
is_static() { ! readelf -l "$1" | grep -q 'program interpreter'; }
# The optimisation options that compiled the source $1, from the build's
# compile_commands.json.
optimisation_of() {
    grep -o "\"command\": \"[^\"]*$1\"" "$build/compile_commands.json" | grep -o ' -O[0-9a-z]*' | sort -u | tr -d '\n'
}
# Whether $1 instructions and $2 KiB are within the goals against the
# floor's $3 instructions and $4 KiB.
within_goals() {
    awk -v pi="$1" -v pk="$2" -v ii="$3" -v ik="$4" -v r="$max_ratio" -v k="$max_extra_kib" \
        'BEGIN { exit !(pi <= r * ii && pk <= ik + k) }'
}

failed=false
for floor in "$iostream_floor" "$c_floor"; do
    is_static "$floor" || { echo "FAILED: $floor is not linked statically, as $program is"; failed=true; }
done
is_static "$program" || { echo "FAILED: $program is not linked statically"; failed=true; }
is_static "$build/bench/iostream_floor_dynamic" &&
    { echo "FAILED: is_static takes the dynamically linked iostream_floor_dynamic for static"; failed=true; }
wanted=$(optimisation_of src/main.cpp)
for source in bench/iostream_floor.cpp bench/c_floor.c; do
    found=$(optimisation_of "$source")
    if [ -z "$wanted" ] || [ "$found" != "$wanted" ]; then
        echo "FAILED: $source is compiled with '$found', src/main.cpp with '$wanted'"
        failed=true
    fi
done
if [ "$failed" = true ]; then
    exit 1
fi

bench/describe_machine.sh "$program"
echo "instructions: median of $runs runs; peak resident memory: least of $runs runs"

program_instructions=$(median instructions "$program")
iostream_instructions=$(median instructions "$iostream_floor")
c_instructions=$(median instructions "$c_floor")
program_kib=$(least peak_kib "$program")
iostream_kib=$(least peak_kib "$iostream_floor")
c_kib=$(least peak_kib "$c_floor")
padded_instructions=$(median instructions "$build/bench/iostream_floor_padded")
awk -v pi="$program_instructions" -v ii="$iostream_instructions" -v ci="$c_instructions" \
    -v pk="$program_kib" -v ik="$iostream_kib" -v ck="$c_kib" -v di="$padded_instructions" \
    -v r="$max_ratio" -v k="$max_extra_kib" 'BEGIN {
    printf "%-22s %14s %10s\n", "", "instructions", "peak KiB"
    printf "%-22s %14d %10d\n", "stringa", pi, pk
    printf "%-22s %14d %10d\n", "iostream floor", ii, ik
    printf "%-22s %14d %10d\n", "C stdio floor", ci, ck
    printf "%-22s %13.3fx %+10d   (goal: at most %.2fx and +%d KiB; margin %.1f%%)\n", "stringa / iostream", pi / ii, pk - ik, r, k, 100 * (r * ii / pi - 1)
    printf "%-22s %13.2fx %9.2fx\n", "stringa / C stdio", pi / ci, pk / ck
    printf "%-22s %13.3fx             (must fail the goal)\n", "padded floor / floor", di / ii
}'
if ! within_goals "$program_instructions" "$program_kib" "$iostream_instructions" "$iostream_kib"; then
    echo "FAILED: stringa needs more than its goals allow beyond the iostream floor"
    exit 1
fi
if within_goals "$padded_instructions" "$iostream_kib" "$iostream_instructions" "$iostream_kib"; then
    echo "FAILED: the goal passes the padded floor, $padded_instructions instructions against $iostream_instructions: it would not see such a cost"
    exit 1
fi
