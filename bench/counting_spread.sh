#!/bin/sh
# The spread of counting's ratios over repeated runs of bench/counting.sh,
# from which each target's goals are set: for each size, the least and the
# greatest ratio of ciclo to the read ceiling, and the greatest ratio of
# half-speed counting, with how many runs passed.
#
#   bench/counting_spread.sh PRESET [RUNS]      default RUNS: 20
set -eu
cd "$(dirname "$0")/.."
preset=$1
runs=${2:-20}
outputs=$(mktemp -d)
trap 'rm -rf "$outputs"' EXIT
passed=0
i=0
while [ "$i" -lt "$runs" ]; do
    i=$((i + 1))
    if bench/counting.sh "$preset" >"$outputs/$i" 2>&1; then
        passed=$((passed + 1))
    fi
done
echo "$preset: $passed of $runs runs passed"
cat "$outputs"/* | tr -d '\r' | awk '/ KiB / {
    size = $1 " KiB"
    if (!(size in least) || $7 < least[size]) least[size] = $7
    if ($7 > most[size]) most[size] = $7
    if ($10 > half[size]) half[size] = $10
    goal[size] = $8
} END {
    for (size in least)
        printf "%9s  ratio %.2f to %.2f, half-speed ratio at most %.2f, goal %.2f\n", size, least[size], most[size], half[size], goal[size]
}' | sort -n
