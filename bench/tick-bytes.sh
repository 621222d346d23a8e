#!/bin/sh
# The bytes of heap memory the simulation step reads and writes per extra
# unit and frame, counted by valgrind's DHAT, which a loaded machine does not
# change as it does the time: runs bench_TickBench under DHAT for one count of
# one of its benchmarks (a filter such as 'Contact/500'; the number ends it)
# and prints the accesses to the blocks allocated while the extra units were
# made (each unit's own memory: the unit, its model's entity and animation,
# its state machine, its list node), heaviest allocation sites first, and to
# the whole heap. DHAT counts over the whole run, the level's loading too; the
# 600 frames make most of it. Accesses count bytes, not distinct cache lines.
#   bench/tick-bytes.sh BUILD FILTER [OUT]
# Libav is refused for the run, as in tick-instructions.sh. 500 units take
# about 5 minutes, 2,000 about 20.
set -eu
[ $# -ge 2 ] || { sed -n '2,13p' "$0"; exit 2; }
build=$1 filter=$2
units=${filter##*/}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
out=${3:-$scratch/dhat.out}
. "$(dirname "$0")/noav.sh"
noav_preload "$scratch"
LD_PRELOAD="$scratch/noav.so" valgrind --tool=dhat --dhat-out-file="$out" \
    "$build/bin/bench_TickBench" --benchmark_filter="$filter" >"$scratch/log" 2>&1 || true
[ -s "$out" ] || { tail -20 "$scratch/log"; exit 1; }
python3 - "$out" "$units" <<'EOF'
import collections, json, sys
dhat = json.load(open(sys.argv[1]))
units, frames = int(sys.argv[2]), 600
names = dhat["ftbl"]
skip = ("operator new", "malloc", "allocate", "construct", "std::", "__gnu", "make_")

def site(point):
    # The innermost three functions of ours that led to the allocation.
    found = []
    for i in point["fs"][1:16]:
        name = names[i].split(": ", 1)[-1].replace("(anonymous namespace)::", "").split("(")[0]
        name = name.split("::")[-1].strip()
        if name and "???" not in name and not any(word in name for word in skip):
            found.append(name)
        if len(found) == 3:
            break
    return " < ".join(found)

def per(value):
    return value / units / frames

points = dhat["pps"]
own = [p for p in points if any("TopUpTo" in names[i] for i in p["fs"])]
print("%d extra units, %d frames: per unit and frame %.0f bytes read and %.0f written in its own "
      "memory (%.0f bytes of it live per unit), %.0f accessed on the whole heap" %
      (units, frames, per(sum(p["rb"] for p in own)), per(sum(p["wb"] for p in own)),
       sum(p["mb"] for p in own) / units, per(sum(p["rb"] + p["wb"] for p in points))))
sites = collections.defaultdict(lambda: [0, 0, 0])
for p in own:
    s = sites[site(p)]
    s[0] += p["rb"]
    s[1] += p["wb"]
    s[2] += p["mb"]
print("  read  written  live  allocated by")
for name, (read, written, live) in sorted(sites.items(), key=lambda s: -(s[1][0] + s[1][1]))[:15]:
    print("%6.0f %8.0f %5.0f  %s" % (per(read), per(written), live / units, name[:100]))
EOF
