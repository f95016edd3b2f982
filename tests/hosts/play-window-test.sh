#!/usr/bin/env bash
# The practice window under a virtual display with SDL's dummy sound: keys and a click sent as a
# player would, the printed lines and a screenshot checked, and Q ending it cleanly.
# usage: play-window-test.sh ORVEX_HOST DEMO_DIR
set -uo pipefail

host=$1
demo=$2
. "$(dirname "${BASH_SOURCE[0]}")/window-test-lib.sh"
# Skipped (77) only where the virtual display is missing; install-deps installs it.
window_test_begin import convert
# Under AddressSanitizer: the display and message-bus libraries SDL loads (and unloads at
# SDL_Quit) keep a few allocations that the leak check cannot even name; the window's own code
# is the host code the in-process tests check for leaks. Every other check stays on.
# Under ThreadSanitizer: the virtual display's software GL (Mesa's llvmpipe, under SDL's window
# surface) hands its frames between its own threads by atomics the sanitizer does not see, and
# its mutexes then look raced; races in the window's own code are still reported.
if ldd "$host" 2>/dev/null | grep -q libtsan; then
  printf 'race:swrast_dri.so\n' >"$work/tsan.supp"
  export TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS:}suppressions=$work/tsan.supp"
fi
# The program is told by what it links, whether or not ASAN_OPTIONS is set.
if [ -n "${ASAN_OPTIONS:-}" ] || ldd "$host" 2>/dev/null | grep -q libasan; then
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
fi

cat >"$work/session.sh" <<'SESSION'
set -u
host=$1; demo=$2; work=$3
out="$work/out.txt"
"$host" play "$demo/teentaal.wav" --speed 1.0 >"$out" 2>"$work/err.txt" &
pid=$!
# Everything is waited for, not timed: on a small, busy machine (or under a sanitizer) the window
# may take many seconds to come and to answer a key.
wid=$(timeout 90 xdotool search --sync --onlyvisible --name '^Orvex' | head -1)
[ -n "$wid" ] || { echo "no window appeared"; kill "$pid"; exit 1; }
# Sends one event and waits until the window has printed a line matching the pattern.
send() {
  local want=$1; shift
  xdotool "$@"
  for _ in $(seq 600); do
    grep -Eqx "$want" "$out" && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "no line '$want' after: $*"
}
send "playing" key --window "$wid" space
send "speed 0\.95" key --window "$wid" Up
send "key \+100" key --window "$wid" Right
# A click in the right half of the cycle: the start point near its middle.
send "start 0\.[0-9]{2}" mousemove --window "$wid" 300 30 click 1
send "sound .*/teentaal\.wav at phase .*" key --window "$wid" Return
# N carries the phase heard, which the reload set back to 0: the sound plays on for a moment
# (the one wait that is a time, since it is the sound's time that must pass).
sleep 1
send "sound .*/teentaal-uneven\.wav at phase .*" key --window "$wid" n
import -window "$wid" "$work/shot.png"
xdotool key --window "$wid" q
for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then echo "Q did not end the window"; kill "$pid"; exit 1; fi
wait "$pid"
echo "exit $?" >"$work/status.txt"
SESSION

window_test_session
out="$work/out.txt"
check "Q ends it with status 0" grep -qx "exit 0" "$work/status.txt"
check "Space started playing" grep -qx "playing" "$out"
check "Up made it faster: speed 0.95 from 1.0" grep -qx "speed 0.95" "$out"
check "Right raised the key by a semitone" grep -qx "key +100" "$out"
check "the click chose a start point" grep -Eqx "start 0\.[0-9]{2}" "$out"
check "Enter reloaded the sound at the start point" \
  grep -Eqx "sound $demo/teentaal.wav at phase 0\.[1-9][0-9]" "$out"
check "N switched to the next teentaal in phase" \
  grep -Eqx "sound $demo/teentaal-uneven.wav at phase 0\.([1-9][0-9]|0[1-9])" "$out"

# The screenshot: the cycle on white with its dark ticks at the top, the status area's light
# text on dark under it.
shot="$work/shot.png"
width=$(identify -format %w "$shot")
height=$(identify -format %h "$shot")
stat() { convert "$shot" -crop "$1" +repage -colorspace Gray -format "$2" info:; }
cycle_mean=$(stat "${width}x40+0+5" "%[fx:mean]")
cycle_min=$(stat "${width}x40+0+5" "%[fx:minima]")
status_mean=$(stat "${width}x100+0+$((height - 110))" "%[fx:mean]")
status_max=$(stat "${width}x100+0+$((height - 110))" "%[fx:maxima]")
check "the cycle is drawn (light, with dark ticks): mean $cycle_mean min $cycle_min" \
  awk -v m="$cycle_mean" -v n="$cycle_min" 'BEGIN { exit !(m > 0.7 && n < 0.3) }'
check "the status area holds text (dark, with light glyphs): mean $status_mean max $status_max" \
  awk -v m="$status_mean" -v n="$status_max" 'BEGIN { exit !(m < 0.4 && n > 0.7) }'

window_test_end
