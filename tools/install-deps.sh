#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing
# (libassimp-dev only for the import benchmark's baseline).
set -euo pipefail
PKGS="build-essential cmake ninja-build ccache lld pkg-config clang-format
      libgtest-dev libgmock-dev libbenchmark-dev
      zlib1g-dev libminizip-dev libpng-dev libjpeg-dev libopenexr-dev libimath-dev
      angelscript-dev libtinyxml-dev libenet-dev libsdl2-dev libopenal-dev libmpg123-dev
      libepoxy-dev libgtk-3-dev xvfb xauth xdotool libfreetype-dev libfontconfig-dev fonts-dejavu-core
      libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
      libgl-dev libopengl-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
      glslang-dev glslang-tools spirv-tools libspirv-cross-c-shared-dev libmojoshader-dev
      libassimp-dev"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "installing:$missing"
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends $missing
fi
