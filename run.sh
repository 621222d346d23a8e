#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds, and runs the game Veltara with the
# given arguments (the engine host program stays at build/bin/orvane-host).
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
tools/build.sh
exec build/bin/Veltara "$@"
