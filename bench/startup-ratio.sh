#!/bin/sh
# Start-up time of two builds of the game, side by side: each program is started
# RUNS times (interleaved, so a load on the machine falls on both alike) on the
# offscreen driver and quits after its first main-menu frame. Each keeps its own
# user cache, warmed by one start that is not counted (what a player's second
# start meets). Prints the median processor time (user + system) of each and the
# ratio NEW / BASE.
#   bench/startup-ratio.sh BASE_ROOT NEW_ROOT [RUNS]
# A ROOT is a build folder (bin/Veltara and its libraries, Media/ and default.cfg).
set -eu
[ $# -ge 2 ] || { sed -n '2,9p' "$0"; exit 2; }
base=$1 new=$2 runs=${3:-7}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

start() { # ROOT NAME -> appends "user+system" seconds to $scratch/NAME
    home="$scratch/$2"
    mkdir -p "$home/config" "$home/data" "$home/state" "$home/cache" "$home/run"
    rm -rf "$home/config/veltara" "$home/data/veltara" "$home/state/veltara"
    env XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
        XDG_STATE_HOME="$home/state" XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run" \
        SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null \
        VELTARA_QUIT_AFTER_FRAMES=1 LD_LIBRARY_PATH="$1/bin" \
        /usr/bin/time -f "%U %S" -a -o "$scratch/$2.times" "$1/bin/Veltara" >/dev/null 2>&1 ||
        { echo "$1/bin/Veltara failed" >&2; exit 1; }
}

start "$base" base && start "$new" new # warm the caches, not counted
rm -f "$scratch/base.times" "$scratch/new.times"
i=0
while [ $i -lt "$runs" ]; do
    start "$base" base
    start "$new" new
    i=$((i + 1))
done
median() { awk '{print $1 + $2}' "$1" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
b=$(median "$scratch/base.times") n=$(median "$scratch/new.times")
echo "base $b s, new $n s, ratio $(awk -v b="$b" -v n="$n" 'BEGIN {printf "%.2f", n / b}')"
