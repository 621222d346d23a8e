#!/usr/bin/env bash
# Configures (once) and builds into build/ with Ninja; extra arguments go to CMake.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  # CI keeps line tables only: a clean build's debug information costs more
  # than its use there.
  ci_flags=()
  if [ "${CI:-}" = true ]; then ci_flags=(-DORVANE_DEBUG_INFO=lines); fi
  cmake -S . -B "$BUILD_DIR" -G Ninja "${ci_flags[@]}" "$@"
fi
cmake --build "$BUILD_DIR" -j "${ORVANE_JOBS:-$(nproc)}"
