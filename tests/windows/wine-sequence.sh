#!/usr/bin/env bash
# The Windows programs under Wine, from a fresh prefix, as CI runs them: one Xvfb display for
# every step (started before wineboot), nothing downloaded (no Mono, no Gecko), an ALSA null
# device in the prefix's home so that audio opens, and Wine's own messages off.
#
#   wine-sequence.sh WINDOWS_OUT LINUX_SOUNDEXPAND WAV_ALIGNMENT DEMO_LIBRARY LINUX_HOST
#
# WINDOWS_OUT holds the programs `make windows` built; the Linux tool, the WAV comparer, the
# demo library (sounds with their beat maps) and orvex-host come from the Linux build. Prints
# one line a check; the exit status is the number of failures.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
windows_out="$(cd "$1" && pwd)"
linux_soundexpand="$2"
wav_alignment="$3"
demo_library="$4"
linux_host="$5"

work="$(mktemp -d /tmp/orvex-wine-XXXXXX)"
export WINEPREFIX="$work/prefix" HOME="$work/home" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$HOME"
printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' > "$HOME/.asoundrc"

xvfb_pid=""
cleanup() {
  wineserver -k >/dev/null 2>&1
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A display of our own: the number ORVEX_XVFB_DISPLAY gives, else one Xvfb finds free and
# tells on a descriptor.
if [ -n "${ORVEX_XVFB_DISPLAY:-}" ]; then
  Xvfb ":$ORVEX_XVFB_DISPLAY" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  echo "$ORVEX_XVFB_DISPLAY" > "$work/display"
  sleep 1
else
  exec 5> "$work/display"
  Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 5>&-
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
fi
export DISPLAY=":$(head -n1 "$work/display")"

failures=0
pass() { echo "ok   $1"; }
fail() { echo "FAIL $1"; shift; for line in "$@"; do echo "     $line"; done; failures=$((failures + 1)); }
# expect NAME EXPECTED ACTUAL
expect() {
  if [ "$2" == "$3" ]; then pass "$1"; else fail "$1" "expected: $(printf '%q' "$2")" "got:      $(printf '%q' "$3")"; fi
}
# same_wav NAME EXPECTED ACTUAL: two WAVs byte for byte; where they differ, how their samples do.
same_wav() {
  if cmp -s "$2" "$3"; then
    pass "$1"
  else
    fail "$1" "$(cmp "$2" "$3" 2>&1 | head -n1)" "$("$wav_alignment" "$2" "$3" 32767 2>&1)"
  fi
}
# The Windows path of a Linux path, through Wine's drive Z:.
winpath() { printf 'Z:%s' "${1//\//\\}"; }

started=$(date +%s)
wineboot -i >"$work/wineboot.log" 2>&1 || { fail "wineboot" "$(tail -3 "$work/wineboot.log")"; exit 1; }
wineserver -w
pass "fresh prefix in $(( $(date +%s) - started )) s on display $DISPLAY"

for step in "$here"/steps/*.sh; do
  # shellcheck source=/dev/null
  . "$step"
done

echo "the whole sequence took $(( $(date +%s) - started )) s; $failures failed"
exit "$failures"
