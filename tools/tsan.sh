#!/usr/bin/env bash
# Builds the tree with ThreadSanitizer into build-tsan/ and runs the tests
# there (further arguments go to ctest, e.g. -R test_Game_Simulation; GTEST_FILTER=*PathWorker*
# narrows every test program's shards to those tests). TSAN_TARGETS
# builds only the named targets (default: everything). A data race fails
# the test that ran into it.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${TSAN_BUILD_DIR:-build-tsan}
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS="-fsanitize=thread" -DCMAKE_CXX_FLAGS="-fsanitize=thread" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread"
fi
cmake --build "$BUILD" -j "${TSAN_JOBS:-$(nproc)}" ${TSAN_TARGETS:+--target $TSAN_TARGETS}
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1 \
       ALSOFT_DRIVERS=null MESA_SHADER_CACHE_DISABLE=true
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tools/tsan.supp ${TSAN_OPTIONS:-}"
unset DISPLAY
cd "$BUILD"
ctest --output-on-failure -j "${TSAN_JOBS:-$(nproc)}" "$@"
