#!/usr/bin/env bash
# The compiler launcher of the check that every game file compiles alone: runs
# the compile command it is given with -fsyntax-only in place of -c, then
# leaves an empty object behind, so that Ninja keeps each file's headers (the
# depfile is still written) and checks a file again only when one changed.
set -u
args=()
out=
while [ $# -gt 0 ]; do
  case "$1" in
    -c) args+=(-fsyntax-only) ;;
    -o) out=$2; shift ;;
    *) args+=("$1") ;;
  esac
  shift
done
"${args[@]}" || exit
[ -z "$out" ] || : > "$out"
