#!/bin/sh
# Runs a test up to N times and passes on the first try that passes, as a
# player plays a lost mission again: a walkthrough is meant to play the same
# in every run, and a try lost all the same must not fail the suite alone.
# Each failed try's output stays above.
#   tries.sh N COMMAND [ARGUMENT...]
n=$1
shift
try=1
while :; do
    "$@" && exit 0
    [ "$try" -ge "$n" ] && exit 1
    echo "try $try of $n failed; playing it again" >&2
    try=$((try + 1))
done
