#!/bin/sh
# The spread of counting's ratios over repeated runs of bench/counting.sh,
# from which each target's goals are set. For each size with a goal: the
# range of count_matches's ratio to the read ceiling in the first try of
# each run, and how many first tries met the goal; the least ratio that a
# run ended on; and the greatest ratio of counting with a quarter's loss in
# any try, with the goal that lies 8% above it.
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
# A row of the bench's table: size, "KiB", the five rates, the ratio, the
# goal, the margin, the ratio with a quarter's loss, the ceiling's share of
# the loads-only rate. Rows with "-" for a goal have none.
for output in "$outputs"/*; do
    tr -d '\r' <"$output" | awk -v run="$output" '
        /^try / { attempt = $2 }
        $2 == "KiB" && $9 != "-" { print run, attempt, $1, $8, $9, $11 }'
done | awk '{
    size = $3 " KiB"; ratio = $4; goal[size] = $5; loss = $6
    if ($2 == 1) {
        if (!(size in least_first) || ratio < least_first[size]) least_first[size] = ratio
        if (ratio > most_first[size]) most_first[size] = ratio
        firsts[size]++
        if (ratio >= $5) first_met[size]++
    }
    last[$1 " " size] = ratio
    if (loss > most_loss[size]) most_loss[size] = loss
} END {
    for (key in last) {
        split(key, part, " "); size = part[2] " KiB"
        if (!(size in least_last) || last[key] < least_last[size]) least_last[size] = last[key]
    }
    for (size in goal)
        printf "%9s  first tries %.2f to %.2f, %d of %d meeting the goal %.2f; runs ended at %.2f or more;" \
               " with a quarter'"'"'s loss at most %.2f, 8%% above which is %.3f\n",
            size, least_first[size], most_first[size], first_met[size], firsts[size], goal[size],
            least_last[size], most_loss[size], most_loss[size] * 1.08
}' | sort -n
