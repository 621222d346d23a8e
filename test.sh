#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds, and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
tools/build.sh
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1 \
       ALSOFT_DRIVERS=null MESA_SHADER_CACHE_DISABLE=true
unset DISPLAY
cd "${BUILD_DIR:-build}"
ctest --output-on-failure -j "$(nproc)" "$@"
