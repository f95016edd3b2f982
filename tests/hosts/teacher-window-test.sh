#!/usr/bin/env bash
# The practice window's teacher keys under a virtual display with SDL's dummy sound: the bpm
# keys, tap tempo, the click, the ramp, the section and the tanpura, each printing its line.
# usage: teacher-window-test.sh ORVEX_HOST DEMO_DIR
set -uo pipefail

host=$1
demo=$2
. "$(dirname "${BASH_SOURCE[0]}")/window-test-lib.sh"
window_test_begin
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"; fi

cat >"$work/session.sh" <<'SESSION'
set -u
host=$1; demo=$2; work=$3
# A tempo beyond the factors 0.25 to 4 of the recording (80 bpm) is a usage error.
"$host" play "$demo/teentaal.wav" --bpm 400 >/dev/null 2>"$work/bpm-err.txt"
echo "exit $?" >"$work/bpm-status.txt"
"$host" play "$demo/teentaal.wav" --bpm 85 --count-in 4 >"$work/out.txt" 2>"$work/err.txt" &
pid=$!
# Everything is waited for, not timed: on a small, busy machine the window may take seconds to
# come and to answer a key.
wid=$(timeout 90 xdotool search --sync --onlyvisible --name '^Orvex' | head -1)
[ -n "$wid" ] || { echo "no window appeared"; kill "$pid"; exit 1; }
# Sends one key and waits until the window has printed a line matching the pattern after the
# lines it had printed before.
send() {
  local want=$1; shift
  local before
  before=$(wc -l <"$work/out.txt")
  xdotool key --window "$wid" "$@"
  for _ in $(seq 600); do
    tail -n +"$((before + 1))" "$work/out.txt" | grep -Eqx "$want" && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "no line '$want' after: $*"
}
send "count-in" space
# The count-in's four clicks at 85 bpm, then the tabla (the sound's own time must pass).
sleep 3
send "bpm 90\.0" braceright
send "bpm 89\.0" bracketleft
send "bpm 90\.0" bracketright
# Four taps half a second apart: about 120 bpm (the taps' own timing is the window's to read).
for _ in 1 2 3; do xdotool key --window "$wid" t; sleep 0.5; done
send "bpm [0-9]+\.[0-9]" t
send "click on" c
send "click off" c
send "ramp on" r
send "ramp off" r
send "section [0-9]+-16" l
send "section off" l
send "tanpura pa" d
send "tanpura off" d
send "Sa D \(\+100 cents\)" Right
send "Sa D -10 cents" shift+Left
xdotool key --window "$wid" q
for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then echo "Q did not end the window"; kill "$pid"; exit 1; fi
wait "$pid"
echo "exit $?" >"$work/status.txt"
SESSION

window_test_session
out="$work/out.txt"
check "Q ends it with status 0" grep -qx "exit 0" "$work/status.txt"
check "--bpm 400 is a usage error" grep -qx "exit 2" "$work/bpm-status.txt"
check "Space began with the count-in" grep -qx "count-in" "$out"
check "} raised 85 bpm by 5" grep -qx "bpm 90.0" "$out"
check "[ lowered it by 1" grep -qx "bpm 89.0" "$out"
check "] raised it by 1" grep -qx "bpm 90.0" <(sed -n '/^bpm 89.0$/,$p' "$out")
# The tempo the taps set: the last bpm line before the click's; half a second apart, with
# what a busy machine adds to each, is 80 to 150 bpm, where the keys had left it at 90.0.
tapped=$(sed -n '/^click on$/q;p' "$out" | grep '^bpm ' | tail -n1)
check "four taps set the tempo from the taps ($tapped)" \
  grep -Eqx "bpm ([89][0-9]|1[0-4][0-9])\.[0-9]" <<<"$tapped"
check "the taps changed the tempo the keys had set" test "$tapped" != "bpm 90.0"
check "C switched the click on and off" grep -qx "click on" "$out"
check "the click went off again" grep -qx "click off" "$out"
check "R started the ramp" grep -qx "ramp on" "$out"
check "R stopped it" grep -qx "ramp off" "$out"
check "L set the section to the next sam" grep -Eqx "section [0-9]+-16" "$out"
check "L cleared it" grep -qx "section off" "$out"
check "D switched the tanpura on" grep -qx "tanpura pa" "$out"
check "D switched it off" grep -qx "tanpura off" "$out"
check "Right moved Sa from the recording's C# to D" grep -qx "Sa D (+100 cents)" "$out"
check "Shift+Left moved it 10 cents down: the nearest Sa and the cents off it" \
  grep -qx "Sa D -10 cents" "$out"

window_test_end
