#!/usr/bin/env bash
# Plays levels as a player does: the real program in an 800 x 600 window on a
# private X display (OpenGL through GLX, not the offscreen driver), the cheapest
# settings, the loading screen passed with Enter (twice: the second skips the
# briefing), 150 frames played, Escape (which ends an intro video, else opens
# the in-game menu), a quick save (F5),
# then the console's "quit". A level fails when a unit it placed could not be
# put down ("Attempt to push unit" in the main log), when the match is lost,
# when the level never finished loading or its report was not written, when
# the quick save is missing, or when the program does not end with status 0.
# Once all are played, the data tree must still hold what its manifest says:
# saves go to the player's folder, never into the levels.
#
#   play-levels.sh PROGRAM [LEVEL...]    (the campaign and level60 by default)
#
# PLAY_JOBS: levels played at a time (2 by default, never more than the
# processors); PLAY_FRAMES: frames played (150); PLAY_KEEP=DIR: each run's
# folder (logs, report, screenshot) is kept under DIR. Without xvfb-run or an
# OpenGL driver the levels are skipped (status 77) with the reason, except with
# CI=true, where that is a failure. A level may take 300 s, times
# ORVANE_TEST_TIME_SCALE (set by the sanitizer build, whose game is slower).
set -u

frames=${PLAY_FRAMES:-150}
scale=${ORVANE_TEST_TIME_SCALE:-1}
[[ "$scale" =~ ^[1-9][0-9]*$ ]] || scale=1

cannot_play() {
  if [ "${CI:-}" = true ]; then
    echo "FAILED: $1 (the play tests need it under CI)" >&2
    exit 1
  fi
  echo "SKIPPED: $1"
  exit 77
}

# The cheapest settings the game accepts: its smallest window (800 x 600),
# low textures, no shadows, water, post-processing or logos. Sound and music
# stay on, as a first start has them (dummy and null outputs play them). The
# software renderer reads textures at their nearest texel (LP_PERF) and keeps
# its compiled shaders in the build tree's cache, shared by every game the
# tests start (tests/Support/VeltaraProcess.h says why).
settings() {
  sed -e 's/^r_screenwidth = .*/r_screenwidth = 800/' \
      -e 's/^r_screenheight = .*/r_screenheight = 600/' \
      -e 's/^r_usewindowed = .*/r_usewindowed = 1/' \
      -e 's/^r_autodetectsettings = .*/r_autodetectsettings = 0/' \
      -e 's/^r_\(terraintexturequality\|objectstexturequality\|shadowquality\) = .*/r_\1 = 0/' \
      -e 's/^r_\(anisotropicfiltering\|shadersquality\|waterquality\|edgedetection\) = .*/r_\1 = 0/' \
      -e 's/^r_\(bloomenable\|motionblurenable\|depthrendering\) = .*/r_\1 = 0/' \
      -e 's/^e_logosenable = .*/e_logosenable = 0/' \
      "$1/default.cfg"
}

# Plays one level in its own folder under the work folder; the verdict goes
# to that folder's "verdict" file, one line: "ok", "no-opengl" or what went
# wrong.
play() {
  local program=$1 level=$2 folder="$3/$2"
  mkdir -p "$folder"/{data,state,runtime,cache} "$folder/config/veltara"
  chmod 700 "$folder/runtime"
  settings "$(cd "$(dirname "$program")/.." && pwd)" > "$folder/config/veltara/Dornhelm_Game.cfg"
  cat > "$folder/script.txt" << EOF
until level $level
wait 2
key return
wait 2
key return
wait $frames
report $folder/report.txt
shot $folder/shot
key escape
wait 5
key f5
wait 10
quit
EOF
  local status=0
  env -u SDL_VIDEODRIVER -u MESA_SHADER_CACHE_DISABLE XDG_CONFIG_HOME="$folder/config" XDG_DATA_HOME="$folder/data" \
      XDG_STATE_HOME="$folder/state" XDG_RUNTIME_DIR="$folder/runtime" \
      XDG_CACHE_HOME="$folder/cache" SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null \
      MESA_SHADER_CACHE_DIR="$(dirname "$program")/../mesa-shader-cache" \
      LP_PERF=no_linear,no_mip_linear VELTARA_SCRIPT="$folder/script.txt" \
      timeout -k 10 $((300 * scale)) "$program" "$level" > "$folder/stdout.txt" 2> "$folder/stderr.txt" \
      || status=$?
  local log="$folder/state/veltara/main_log.txt" faults=()
  if grep -qs "No OpenGL device" "$folder/state/veltara/"* "$folder/stdout.txt"; then
    echo "no-opengl" > "$folder/verdict"
    return
  fi
  grep -qs "Finishing loading level $level" "$log" || faults+=("the level never finished loading")
  [ -s "$folder/report.txt" ] || faults+=("no state report after $frames frames")
  local pushed
  pushed=$(grep -cs "Attempt to push unit" "$log")
  [ "${pushed:-0}" -eq 0 ] || faults+=("$pushed units could not be put down")
  grep -qs "Match over: defeat" "$log" && faults+=("the match was lost")
  [ -s "$folder/data/veltara/Profiles/Player/Saves/QuickSave/levelname.txt" ] ||
    faults+=("no quick save")
  [ "$status" -eq 0 ] || faults+=("exit status $status")
  if [ ${#faults[@]} -eq 0 ]; then
    echo "ok" > "$folder/verdict"
  else
    (IFS=';'; echo "${faults[*]}") > "$folder/verdict"
  fi
}

# The next level of the shared queue, taken under its lock; fails when none
# is left.
next_level() {
  (
    flock 9
    first=$(head -n 1 "$1/queue")
    [ -n "$first" ] || exit 1
    sed -i 1d "$1/queue"
    echo "$first"
  ) 9> "$1/queue.lock"
}

# A worker (run under xvfb-run): plays levels from the queue one after
# another on its own display. Two windows on one display without a window
# manager take the focus from each other, and an unfocused game waits for
# window messages instead of playing.
if [ "${1:-}" = --worker ]; then
  program=$2 work=$3
  touch "$work/worker.$$.up"
  while level=$(next_level "$work"); do
    play "$program" "$level" "$work"
  done
  exit 0
fi

program=${1:?usage: play-levels.sh PROGRAM [LEVEL...]}
shift
if [ $# -gt 0 ]; then
  levels=("$@")
else
  levels=(level01 level02 level03 level04 level05 level06 level07 level08 level09 level10
          level11 level12 level13 level14 level60)
fi
[ -x "$program" ] || { echo "FAILED: no program at $program" >&2; exit 1; }
command -v xvfb-run > /dev/null || cannot_play "xvfb-run is missing"
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
script=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")

work=$(mktemp -d "${TMPDIR:-/tmp}/veltara-play.XXXXXX")
trap 'rm -rf "$work"' EXIT
printf '%s\n' "${levels[@]}" > "$work/queue"

jobs=${PLAY_JOBS:-2}
cores=$(nproc)
[ "$jobs" -le "$cores" ] || jobs=$cores
[ "$jobs" -ge 1 ] || jobs=1

# Each worker's display is up before the next one starts, so that no two
# xvfb-run choose the same free display number.
workers=()
for ((k = 0; k < jobs; ++k)); do
  # The game refuses a desktop under 1024 x 768 for its windowed mode.
  xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$script" --worker "$program" "$work" \
    > "$work/worker$k.txt" 2>&1 &
  workers+=($!)
  for ((t = 0; t < 100; ++t)); do
    compgen -G "$work/worker.*.up" > /dev/null && [ "$(ls "$work"/worker.*.up | wc -l)" -gt "$k" ] && break
    kill -0 "${workers[$k]}" 2> /dev/null || break
    sleep 0.1
  done
done
for pid in "${workers[@]}"; do
  wait "$pid" || { echo "FAILED: a worker's X display did not start:"; cat "$work"/worker*.txt; }
done

failed=0
no_gl=0
for level in "${levels[@]}"; do
  verdict=$(cat "$work/$level/verdict" 2> /dev/null || echo "not played")
  case $verdict in
    ok) echo "passed: $level" ;;
    no-opengl) no_gl=1 ;;
    *)
      echo "FAILED: $level: $verdict"
      grep -s "Attempt to push unit\|Match over" "$work/$level/state/veltara/main_log.txt" | head -5
      tail -3 "$work/$level/stderr.txt" 2> /dev/null
      failed=1
      ;;
  esac
done
# The generated files of the data tree, unchanged by the saves.
manifest=$(dirname "$script")/../../tools/veltara-content/manifest.txt
if [ -f "$manifest" ]; then
  changed=$(cd "$(dirname "$program")/.." &&
    awk '{ print $3 "  " $1 }' "$manifest" | sha256sum -c --quiet 2>&1)
  if [ -n "$changed" ]; then
    echo "FAILED: the data tree no longer matches its manifest after the saves:"
    echo "$changed" | head -10
    failed=1
  fi
fi
if [ -n "${PLAY_KEEP:-}" ]; then
  mkdir -p "$PLAY_KEEP"
  cp -r "$work"/. "$PLAY_KEEP"/
fi
[ "$failed" -eq 0 ] || exit 1
[ "$no_gl" -eq 0 ] || cannot_play "no OpenGL driver on the X display"
exit 0
