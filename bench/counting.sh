#!/bin/sh
# Counting speed at 1 MiB: stringa's ciclo against std::count and a plain
# one-byte-at-a-time loop, as the median of repeated runs, with the CPU and
# the compiler that the figures belong to.
#
#   bench/counting.sh [PRESET] [REPETITIONS]    default: release 5
#
# PRESET is release (x86-64 Linux) or windows-x86 (run under Wine).
set -eu
preset=${1:-release}
repetitions=${2:-5}
build=build/$preset
cmake --build "$build" --target stringa_bench >/dev/null

"$(dirname "$0")/describe_machine.sh" "$build"

set -- --benchmark_filter='/1048576$' --benchmark_repetitions="$repetitions" \
    --benchmark_report_aggregates_only=true
case $preset in
windows-x86)
    WINEDEBUG=-all WINEPREFIX="$PWD/$build/wine-prefix" wine "$build/bench/stringa_bench.exe" "$@" ;;
*)
    "$build/bench/stringa_bench" "$@" ;;
esac 2>/dev/null | grep -E '^Benchmark|_median'
