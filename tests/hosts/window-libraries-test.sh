#!/usr/bin/env bash
# Only `play` (and `window`) load the practice window's libraries: every other verb starts
# without SDL, which the loader's own record of the files it opens shows. Without the window's
# module beside it, the program says so plainly.
# usage: window-libraries-test.sh ORVEX_HOST DEMO_DIR
set -uo pipefail
host=$1
demo=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_DATA_HOME="$work/data" ORVEX_REGISTRY="$work/registry"

fail=0
# arguments | whether SDL is loaded
while IFS='|' read -r args sdl; do
  args=${args//DEMO/$demo}
  args=${args//WORK/$work}
  rm -f "$work"/ld.*
  # shellcheck disable=SC2086
  LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld" "$host" $args </dev/null >"$work/out" 2>"$work/err" ||
    { echo "FAILED: orvex-host $args: $(cat "$work/err")"; fail=1; continue; }
  if grep -q 'file=libSDL2' "$work"/ld.*; then loaded=yes; else loaded=no; fi
  if [ "$loaded" != "$sdl" ]; then
    echo "FAILED: orvex-host $args loaded SDL: $loaded, not $sdl"; fail=1
  fi
done <<'CASES'
talas|no
inspect DEMO/teentaal.wav|no
render DEMO/teentaal.wav --seconds 1 --out WORK/heard.wav|no
run -|no
play --help|yes
window --help|yes
CASES

mkdir "$work/alone"
cp "$host" "$work/alone/orvex-host"
"$work/alone/orvex-host" play --help >"$work/out" 2>"$work/err"
got=$?
[ "$got" = 1 ] || { echo "FAILED: play without the window's module exited $got, not 1"; fail=1; }
grep -qF "cannot load the practice window from $work/alone/orvex-window.so" "$work/err" ||
  { echo "FAILED: play without the window's module said: $(cat "$work/err")"; fail=1; }
exit $fail
