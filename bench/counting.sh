#!/bin/sh
# Counting speed at 1 MiB: stringa's ciclo against std::count and a plain
# one-byte-at-a-time loop, as the median of repeated runs, with the CPU and
# the compiler that the figures belong to. Fails when ciclo is slower than
# 2.5 times std::count.
#
#   bench/counting.sh [PRESET] [REPETITIONS]    default: release 5
#
# PRESET is release (x86-64 Linux) or windows-x86 (run under Wine), built.
set -eu
preset=${1:-release}
repetitions=${2:-5}
build=build/$preset
cmake --build "$build" --target counting_bench

"$(dirname "$0")/describe_machine.sh" "$build"
case $preset in
windows-x86)
    WINEDEBUG=-all WINEPREFIX="$PWD/$build/wine-prefix" wine "$build/bench/counting_bench.exe" "$repetitions" ;;
*)
    "$build/bench/counting_bench" "$repetitions" ;;
esac
