#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds, and runs every test through CTest,
# then each test program once more in one process with its tests shuffled.
# Prints how long the build, CTest and the shuffled runs took.
# ORVANE_SANITIZE=1 does the same with the address and undefined-behaviour
# sanitizers in build-asan/ (BUILD_DIR chooses another folder): a leak, a bad
# access or undefined behaviour fails the test that ran into it.
set -euo pipefail
cd "$(dirname "$0")"
if [ "${ORVANE_SANITIZE:-}" = 1 ]; then
  export BUILD_DIR=${BUILD_DIR:-build-asan}
  export ASAN_OPTIONS="detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
  export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
fi
if [ -z "${ORVANE_IN_XVFB:-}" ]; then
  started=$SECONDS
  tools/install-deps.sh
  tools/build.sh
  export ORVANE_BUILD_SECONDS=$((SECONDS - started))
fi
# The dialog tests get a private X display (xvfb-run) when none is given; all
# other tests run without one. With CI=true a missing Xvfb is a failure.
if [ -z "${ORVANE_DIALOG_DISPLAY:-}" ] && [ -z "${ORVANE_IN_XVFB:-}" ]; then
  if command -v xvfb-run > /dev/null; then
    ORVANE_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$PWD/$(basename "$0")" "$@"
  elif [ "${CI:-}" = true ]; then
    echo "xvfb-run is missing: the dialog tests need it" >&2; exit 1
  fi
fi
if [ -n "${ORVANE_IN_XVFB:-}" ]; then export ORVANE_DIALOG_DISPLAY="${DISPLAY:-}"; fi
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1 \
       ALSOFT_DRIVERS=null MESA_SHADER_CACHE_DISABLE=true
unset DISPLAY
cd "${BUILD_DIR:-build}"
# ORVANE_JOBS caps how many tests and builds run at once (default: every processor).
JOBS=${ORVANE_JOBS:-$(nproc)}
echo "build: ${ORVANE_BUILD_SECONDS:-?} s"
started=$SECONDS
status=0
ctest --output-on-failure -j "$JOBS" "$@" || status=$?
echo "ctest: $((SECONDS - started)) s"
[ "$status" -eq 0 ] || exit "$status"
# Tests must hold in any order: one in-process run per program, shuffled with
# a seed that is printed so that a failing order can be replayed. The programs
# run side by side, as many at a time as there are processors.
SEED=${TEST_SHUFFLE_SEED:-$(( $(date +%s) % 100000 ))}
echo "shuffled in-process runs, seed $SEED"
started=$SECONDS
run_shuffled() {
  local program=$1
  local filter=()
  if ! "bin/$program" --gtest_shuffle --gtest_random_seed="$SEED" --gtest_brief=1 "${filter[@]}" \
       > "$program.shuffled.log" 2>&1; then
    { echo "FAILED: bin/$program --gtest_shuffle --gtest_random_seed=$SEED (log: $PWD/$program.shuffled.log)"
      tail -30 "$program.shuffled.log"
      grep -A40 '^\*\*\* crashed' "$program.shuffled.log" || true; } > "$program.shuffled.failed"
  else
    echo "passed: $program (shuffled)"
  fi
}
rm -f ./*.shuffled.failed
running=0
while read -r program; do
  [ -n "$program" ] || continue
  if [ "$running" -ge "$JOBS" ]; then wait -n || true; running=$((running - 1)); fi
  run_shuffled "$program" &
  running=$((running + 1))
done < test-programs.txt
wait
echo "shuffled runs: $((SECONDS - started)) s"
failed=0
for report in ./*.shuffled.failed; do
  [ -e "$report" ] || continue
  cat "$report"
  failed=1
done
exit $failed
