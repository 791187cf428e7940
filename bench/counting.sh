#!/bin/sh
# Counting speed at 32 KiB and 1 MiB: stringa's ciclo against a counting
# loop written by hand for SSE2 and std::count, as medians of repeated runs,
# with the CPU and the compiler that the figures belong to. Fails when ciclo
# runs at less than 0.75 of the hand-written loop, or counts wrong.
#
#   bench/counting.sh [PRESET] [REPETITIONS]    default: release 5
#
# PRESET is release (x86-64 Linux) or windows-x86 (run under Wine), built.
set -eu
cd "$(dirname "$0")/.."
preset=${1:-release}
repetitions=${2:-5}
build=build/$preset
cmake --build "$build" --target counting_bench

bench/describe_machine.sh
case $preset in
windows-x86)
    WINEDEBUG=-all WINEPREFIX="$PWD/$build/wine-prefix" wine "$build/bench/counting_bench.exe" "$repetitions" ;;
*)
    "$build/bench/counting_bench" "$repetitions" ;;
esac
