#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds, and runs the engine host program.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
tools/build.sh
exec build/bin/orvane-host "$@"
