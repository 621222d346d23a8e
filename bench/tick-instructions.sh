#!/bin/sh
# The instructions of the simulation step per live unit and frame, counted by
# callgrind, which a loaded machine does not change as it does the time: runs
# bench_TickBench under callgrind for one of its benchmarks (a filter such as
# 'Contact/2000'), counting only inside the logic step, and prints the total
# and its heaviest functions, inclusive.
#   bench/tick-instructions.sh BUILD FILTER [OUT]
# Libav is refused for the run (so the level's intro movie does not play):
# libhwy, which it loads, reads the time stamp counter with an instruction
# valgrind does not know. 2,000 units take about 20 minutes.
set -eu
[ $# -ge 2 ] || { sed -n '2,10p' "$0"; exit 2; }
build=$1 filter=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
out=${3:-$scratch/callgrind.out}
. "$(dirname "$0")/noav.sh"
noav_preload "$scratch"
LD_PRELOAD="$scratch/noav.so" valgrind --tool=callgrind --callgrind-out-file="$out" \
    --toggle-collect='BLGameApplication::StepLogic*' \
    "$build/bin/bench_TickBench" --benchmark_filter="$filter" >"$scratch/log" 2>&1 || true
units=$(grep -o 'live_units=[^ ]*' "$scratch/log" | head -1 | cut -d= -f2) ||
    { tail -20 "$scratch/log"; exit 1; }
callgrind_annotate --inclusive=yes "$out" 2>/dev/null >"$scratch/annotated"
# The benchmark runs 600 frames; live_units may read as 2.017k.
total=$(sed -n 's/^ *\([0-9,]*\) .*PROGRAM TOTALS.*/\1/p' "$scratch/annotated" | tr -d ,)
echo "$units $total" | awk '{u = $1; if (u ~ /k$/) u = substr(u, 1, length(u) - 1) * 1000;
    printf "%s live units, %.0f instructions per unit and frame\n", $1, $2 / 600 / u}'
sed -n '/file:function/,$p' "$scratch/annotated" | grep -v '^-*$' | head -40 | cut -c1-160
