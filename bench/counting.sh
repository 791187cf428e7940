#!/bin/sh
# Counting speed at 32 KiB and 1 MiB: stringa's ciclo against the ceiling
# of reading the text 16 bytes at a time, and std::count, as medians of
# repeated runs, with the CPU and the compiler that the figures belong to.
# Fails when ciclo runs at less than its target's goal of the ceiling, when
# half-speed counting meets that goal, or when a loop gives a wrong result.
#
#   bench/counting.sh [PRESET] [REPETITIONS]    default: release 15
#
# PRESET is release (x86-64 Linux), linux-i686 (32-bit x86 Linux, run
# natively: the SSE2 version of the loop) or windows-x86 (run under Wine),
# built.
set -eu
cd "$(dirname "$0")/.."
preset=${1:-release}
repetitions=${2:-15}
build=build/$preset

# Each target's goals at 32 KiB and at 1 MiB, set from the spread of its
# ratios over repeated runs, quiet and busy (bench/counting_spread.sh,
# bench/README.md): midway between the least sound ratio seen and the
# greatest half-speed one.
case $preset in
release) goals="0.49 0.53" ;;
linux-i686) goals="0.45 0.52" ;;
windows-x86) goals="0.47 0.54" ;;
*)
    echo "counting.sh: no goal for the preset '$preset'" >&2
    exit 2
    ;;
esac

cmake --build "$build" --target counting_bench
bench() {
    case $preset in
    windows-x86)
        WINEDEBUG=-all WINEPREFIX="$PWD/$build/wine-prefix" wine "$build/bench/counting_bench.exe" "$@" ;;
    *)
        "$build/bench/counting_bench" "$@" ;;
    esac
}

# The check of the counts, proven first: held to a wrong count, the bench
# must fail before it times anything.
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
