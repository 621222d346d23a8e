#!/usr/bin/env bash
# Runs a command on a busy machine: low-priority processes (nice 19) spin on
# every core, twice as many as there are processors, until the command ends.
# Tests must pass this way: a developer's machine is often busy with a build,
# a browser or another suite. The exit status is the command's.
#   tools/busy.sh ./test.sh
#   ORVANE_JOBS=3 tools/busy.sh ./test.sh
# ORVANE_BUSY_PROCESSES sets another number of spinning processes.
set -euo pipefail
if [ $# -eq 0 ]; then
  echo "usage: tools/busy.sh COMMAND [ARGUMENT...]" >&2
  exit 2
fi
count=${ORVANE_BUSY_PROCESSES:-$((2 * $(nproc --all)))}
spinners=()
stop() {
  [ ${#spinners[@]} -eq 0 ] || kill "${spinners[@]}" 2> /dev/null || true
  wait 2> /dev/null || true
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
for ((i = 0; i < count; i++)); do
  nice -n 19 sh -c 'while :; do :; done' &
  spinners+=($!)
done
echo "busy.sh: $count spinning processes at nice 19 on $(nproc --all) processors" >&2
status=0
"$@" || status=$?
exit "$status"
