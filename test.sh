#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds, and runs every test through CTest,
# then each test program once more in one process with its tests shuffled.
# Prints how long the build, CTest and the shuffled runs took, and the
# processor time (user + system) their processes spent.
# ORVANE_SANITIZE=1 does the same with the address and undefined-behaviour
# sanitizers in build-asan/ (BUILD_DIR chooses another folder): a leak, a bad
# access or undefined behaviour fails the test that ran into it.
set -euo pipefail
cd "$(dirname "$0")"
if [ "${ORVANE_SANITIZE:-}" = 1 ]; then
  export BUILD_DIR=${BUILD_DIR:-build-asan}
  # The leak checker's walk of dynamic thread-local storage crashes on what the
  # drawing libraries that the game opens at run time leave there (a bogus
  # range, "Tracer caught signal 11"): it keeps to the static storage.
  export ASAN_OPTIONS="detect_leaks=1:intercept_tls_get_addr=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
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
# Processor time, in seconds, of the finished processes this shell waited for
# (the kernel adds each one's own waited-for children to it).
TICKS=$(getconf CLK_TCK)
children_seconds() {
  local stat
  stat=$(< /proc/$$/stat)
  local fields=(${stat##*) })
  echo $(( (fields[13] + fields[14]) / TICKS ))
}
started=$SECONDS
processor=$(children_seconds)
# CTest shares JOBS processors out by what each test takes of one
# (cmake/TestCores.cmake): most a whole one, a test that mostly waits a part,
# so that it runs beside the others; no more than four tests a processor at
# once. With one processor the tests run one by one, as before.
cores=()
if [ "$JOBS" -ge 2 ]; then
  printf '{"version": {"major": 1, "minor": 0}, "local": [{"cores": [{"id": "0", "slots": %d}]}]}\n' \
    $((JOBS * 100)) > ctest-cores.json
  cores=(--resource-spec-file ctest-cores.json -j $((JOBS * 4)))
else
  cores=(-j "$JOBS")
fi
status=0
ctest --output-on-failure "${cores[@]}" "$@" || status=$?
echo "ctest: $((SECONDS - started)) s, processor time $(( $(children_seconds) - processor )) s"
[ "$status" -eq 0 ] || exit "$status"
# Tests must hold in any order: one in-process run per program, shuffled with
# a seed that is printed so that a failing order can be replayed. The programs
# run side by side, as many at a time as there are processors.
SEED=${TEST_SHUFFLE_SEED:-$(( $(date +%s) % 100000 ))}
echo "shuffled in-process runs, seed $SEED"
# Tests whose work is done by another program they start (the game or the host
# played in a folder of their own, two games over the network) leave nothing
# in the test process for a later test to trip over: CTest runs them, the
# shuffled run leaves them out (they were over half of its time).
OTHER_PROGRAM_TESTS=ProgramTest.*:PlayMenusTest.*:*PlaySelectionTest.*:*PlayFrameTest.*
OTHER_PROGRAM_TESTS+=:PlayPortalTest.*:SaveSlotTest.KilledWhileSavingLeavesSavesThatLoad
OTHER_PROGRAM_TESTS+=:NetLoopbackTest.*:NetworkMenusTwoProcessTest.*:HostTest.*
# GoogleTest takes one filter: a narrowing given in GTEST_FILTER is kept.
case "${GTEST_FILTER:-*}" in
  *-*) SHUFFLED_FILTER="${GTEST_FILTER}:$OTHER_PROGRAM_TESTS" ;;
  *) SHUFFLED_FILTER="${GTEST_FILTER:-*}-$OTHER_PROGRAM_TESTS" ;;
esac
started=$SECONDS
processor=$(children_seconds)
run_shuffled() {
  local program=$1
  if ! "bin/$program" --gtest_shuffle --gtest_random_seed="$SEED" --gtest_brief=1 \
       --gtest_filter="$SHUFFLED_FILTER" > "$program.shuffled.log" 2>&1; then
    { echo "FAILED: bin/$program --gtest_shuffle --gtest_random_seed=$SEED --gtest_filter='$SHUFFLED_FILTER' (log: $PWD/$program.shuffled.log)"
      grep '^\[  FAILED  \]' "$program.shuffled.log" || true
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
echo "shuffled runs: $((SECONDS - started)) s, processor time $(( $(children_seconds) - processor )) s"
failed=0
for report in ./*.shuffled.failed; do
  [ -e "$report" ] || continue
  cat "$report"
  failed=1
done
exit $failed
