#!/usr/bin/env bash
# Configures (once) and builds into build/ with Ninja; extra arguments go to CMake.
# ORVANE_SANITIZE=1 builds with the address and undefined-behaviour sanitizers
# into build-asan/ instead.
set -euo pipefail
cd "$(dirname "$0")/.."
flags=()
if [ "${ORVANE_SANITIZE:-}" = 1 ]; then
  BUILD_DIR=${BUILD_DIR:-build-asan}
  # Line tables are all a sanitizer report needs.
  flags=(-DORVANE_SANITIZE=ON -DORVANE_DEBUG_INFO=lines)
fi
BUILD_DIR=${BUILD_DIR:-build}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  # CI keeps line tables only: a clean build's debug information costs more
  # than its use there. It runs no benchmark and no developer tool, so it
  # builds none.
  if [ "${CI:-}" = true ]; then
    flags+=(-DORVANE_DEBUG_INFO=lines -DORVANE_BENCH=OFF -DORVANE_DEV_TOOLS=OFF)
  fi
  cmake -S . -B "$BUILD_DIR" -G Ninja "${flags[@]}" "$@"
fi
cmake --build "$BUILD_DIR" -j "${ORVANE_JOBS:-$(nproc)}"
