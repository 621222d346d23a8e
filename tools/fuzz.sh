#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and UBSan
# (build-fuzz/) and runs each for SECONDS (default 60) on a copy of its seed
# corpus, FUZZ_JOBS targets at a time (default 1); further arguments name the
# targets to run (default all). Prints one line per target; a crash leaves its
# input in build-fuzz/. ORVANE_JOBS caps the build's jobs (default: every
# processor). The corpora grow in build-fuzz/fuzz-corpus/ from run to run: the
# weekly run is `FUZZ_JOBS=4 tools/fuzz.sh 3600` (an hour a target).
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-60}
shift $(( $# > 0 ? 1 : 0 ))
JOBS=${FUZZ_JOBS:-1}
BUILD=${FUZZ_BUILD_DIR:-build-fuzz}
command -v clang++ >/dev/null || { echo "clang++ is needed for fuzzing"; exit 1; }
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DORVANE_FUZZ=ON -DORVANE_BENCH=OFF
fi
targets=${*:-$(cd tests/fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//')}
cmake --build "$BUILD" -j "${ORVANE_JOBS:-$(nproc)}" --target $targets
run_one() {
  local t=$1 work="$BUILD/fuzz-corpus/$1" log="$BUILD/$1.log"
  mkdir -p "$work"
  cp -n tests/fuzz/corpus/"$t"/* "$work"/ 2>/dev/null || true
  if (cd "$BUILD" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1 ./bin/"$t" -max_total_time="$SECONDS_EACH" \
        -rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=10 -max_len=65536 -print_final_stats=1 \
        "fuzz-corpus/$t" >"$t.log" 2>&1); then
    echo "$t: ${SECONDS_EACH}s without a failure ($(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | awk '{print $2}') runs)"
  else
    echo "$t: FAILED, see $log"
    return 1
  fi
}
status=0
running=0
for t in $targets; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$JOBS" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
exit $status
