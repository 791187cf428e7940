#!/bin/sh
# Counting speed at 1 KiB, 32 KiB and 1 MiB: count_matches, the loop behind
# stringa's ciclo, against the ceiling of reading the text 16 bytes at a
# time, with a loads-only loop and std::count, as medians of repeated runs,
# with the CPU and the compiler that the figures belong to. Fails when
# count_matches runs at less than its target's goal of the ceiling in each
# of three tries, when counting with a quarter's loss meets a goal in any
# try, or when a loop gives a wrong result.
#
#   bench/counting.sh [PRESET] [REPETITIONS]    default: release 21
#
# PRESET is release (x86-64 Linux), linux-i686 (32-bit x86 Linux, run
# natively: the SSE2 version of the loop) or windows-x86 (run under Wine),
# built.
set -eu
cd "$(dirname "$0")/.."
preset=${1:-release}
repetitions=${2:-21}
build=build/$preset

# Each target's goals at 32 KiB and at 1 MiB, set from the spread of its
# ratios over repeated runs, busy and pinned to two cores
# (bench/counting_spread.sh, bench/README.md): 8% above the greatest ratio
# that counting with a quarter's loss reached.
case $preset in
release) goals="0.78 0.83" ;;
linux-i686) goals="0.75 0.83" ;;
windows-x86) goals="0.77 0.83" ;;
*)
    echo "counting.sh: no goal for the preset '$preset'" >&2
    exit 2
    ;;
esac

cmake --build "$build" --target counting_bench
# The bench runs on one core, the first that this script may run on: the
# goals are a steady core's. (Under Wine, on a 15-core AMD EPYC, the
# Windows build counted at two speeds, two thirds of its rate whenever the
# scheduler could move it among more than two cores, the ceiling not.)
core=$(taskset -pc $$ | sed 's/.*: *//; s/[-,].*//')
bench() {
    case $preset in
    windows-x86)
        WINEDEBUG=-all WINEPREFIX="$PWD/$build/wine-prefix" taskset -c "$core" wine "$build/bench/counting_bench.exe" "$@" ;;
    *)
        taskset -c "$core" "$build/bench/counting_bench" "$@" ;;
    esac
}

# The check of the counts, proven first: held to a wrong count, the bench
# must fail before it times anything. (The check of the ceiling and the
# goals are proven inside every run.)
# shellcheck disable=SC2086 # the two goals, one word each
if planted=$(bench 1 $goals --planted-miscount); then
    echo "FAILED: counting_bench passes a run whose counts are wrong: its check of the counts is not run"
    exit 1
fi
case $planted in
*"FAILED: for "*) ;;
*)
    echo "FAILED: counting_bench held to a wrong count failed without its message:"
    echo "$planted"
    exit 1
    ;;
esac
case $planted in
*"GiB/s"*)
    echo "FAILED: counting_bench timed loops before it checked their counts"
    exit 1
    ;;
esac

bench/describe_machine.sh
# shellcheck disable=SC2086
bench "$repetitions" $goals
