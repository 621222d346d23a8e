#!/bin/sh
# The data cache misses of the simulation step per live unit and frame, from
# callgrind's cache simulation, which a loaded machine does not change: runs
# bench_TickBench under callgrind for one of its benchmarks (a filter such as
# 'Contact/2000'), counting only inside the logic step, and prints the misses
# per unit and frame with the functions whose own loads and stores miss most.
# The simulated caches are one core's of this machine: 48 KB first level
# (12-way) and the 1 MB second level as the last (the third is shared with the
# other cores and machines). First-level misses times 64 are the bytes per
# unit and frame that come from beyond the first level: at 2,000 units it
# keeps nothing from one frame to the next, so that is what the frame touches.
#   bench/tick-misses.sh BUILD FILTER [FRAMES [OUT]]
# FRAMES (150 unless given) is the frames run; libav is refused for the run,
# as in tick-instructions.sh. 2,000 units and 150 frames take about 15 minutes.
set -eu
[ $# -ge 2 ] || { sed -n '2,14p' "$0"; exit 2; }
build=$1 filter=$2 frames=${3:-150}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
out=${4:-$scratch/callgrind.out}
. "$(dirname "$0")/noav.sh"
noav_preload "$scratch"
TICKBENCH_FRAMES=$frames LD_PRELOAD="$scratch/noav.so" valgrind --tool=callgrind \
    --cache-sim=yes --D1=49152,12,64 --LL=1048576,16,64 --callgrind-out-file="$out" \
    --toggle-collect='BLGameApplication::StepLogic*' \
    "$build/bin/bench_TickBench" --benchmark_filter="$filter" >"$scratch/log" 2>&1 || true
units=$(grep -o 'live_units=[^ ]*' "$scratch/log" | head -1 | cut -d= -f2) ||
    { tail -20 "$scratch/log"; exit 1; }
callgrind_annotate --show=Ir,Dr,Dw,D1mr,D1mw,DLmr,DLmw --sort=D1mr "$out" 2>/dev/null \
    >"$scratch/self"
totals=$(grep 'PROGRAM TOTALS' "$scratch/self" | sed 's/([^)]*)//g' | tr -d , | awk '{print $1, $2, $3, $4, $5, $6, $7}')
echo "$units $frames $totals" | awk '{u = $1; if (u ~ /k$/) u = substr(u, 1, length(u) - 1) * 1000;
    n = $2 * u; printf "%s live units, %d frames; per unit and frame: %.0f instructions, " \
    "%.0f loads, %.0f stores, D1 misses %.1f read %.1f write (%.0f bytes), " \
    "last-level misses %.1f read %.1f write\n", $1, $2, $3 / n, $4 / n, $5 / n, $6 / n, $7 / n,
    ($6 + $7) * 64 / n, $8 / n, $9 / n}'
# The step's parts, inclusive, per unit and frame.
callgrind_annotate --inclusive=yes --show=Ir,D1mr,D1mw,DLmr,DLmw "$out" 2>/dev/null |
    sed -n '/file:function/,$p' | sed 's/([^)]*%)//g' | tr -d , | awk -v units="$units" -v frames="$frames" '
    BEGIN { if (units ~ /k$/) units = substr(units, 1, length(units) - 1) * 1000; n = units * frames;
            printf "%-34s %9s %7s %7s %7s %7s\n", "inclusive, per unit and frame", "Ir", "D1mr", "D1mw", "LLmr", "LLmw" }
    $1 !~ /^[0-9]+$/ || NF < 6 { next }
    { name = "" }
    /BLGameApplication::RunUnitPass\(/ { name = "unit pass" }
    /BLUnit::Update\(float\)/ { name = "  BLUnit::Update" }
    /IEOwner::Update\(/ { name = "    state machine step" }
    /ZKEntityX::Animate\(/ { name = "    entity animation" }
    /BLUnit::UpdateSpotting\(\) / { name = "    spotting" }
    /BLGameApplication::ApplyPendingOrders\(/ { name = "applied orders" }
    /BLUnitGrid::Begin\(/ { name = "unit grid filing" }
    /SECollisionPool::Solve\(/ { name = "collision pool" }
    /BLAI::AnswerPathRequestsInFrame\(/ { name = "path requests" }
    name != "" && !(name in seen) { seen[name] = 1;
        printf "%-34s %9.0f %7.1f %7.1f %7.1f %7.1f\n", name, $1 / n, $2 / n, $3 / n, $4 / n, $5 / n }'
echo "heaviest own first-level read misses:"
sed -n '/file:function/,$p' "$scratch/self" | grep -v '^-*$' | head -25 | cut -c1-200
