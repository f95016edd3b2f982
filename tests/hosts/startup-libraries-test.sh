#!/usr/bin/env bash
# The libraries a program loads only on first need, against the loader's own record of the
# files it opens: a render of a PCM WAV or an MP3 to a WAV loads none of them; the drawn cycle
# loads libpng, and its text fontconfig and FreeType; a sound that only libsndfile reads loads
# libsndfile; reading the control module's resources loads libelf.
# usage: startup-libraries-test.sh ORVEX_HOST ORVEX_MODULE DEMO_DIR
set -uo pipefail
host=$1
module=$2
demo=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_DATA_HOME="$work/data" ORVEX_REGISTRY="$work/registry"
lazy='libsndfile|libfontconfig|libfreetype|libpng16|libelf|libSDL2'

sox "$demo/teentaal.wav" -e floating-point -b 32 "$work/float.wav" ||
  { echo "FAILED: sox could not make a float WAV"; exit 1; }

fail=0
# arguments | the lazily loaded libraries it loads, in this order
while IFS='|' read -r args expected; do
  args=${args//DEMO/$demo}
  args=${args//WORK/$work}
  args=${args//MODULE/$module}
  rm -f "$work"/ld.*
  # shellcheck disable=SC2086
  LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld" "$host" $args </dev/null >"$work/out" 2>"$work/err" ||
    { echo "FAILED: orvex-host $args: $(cat "$work/err")"; fail=1; continue; }
  loaded=$(grep -ohE "file=($lazy)[^ ]*" "$work"/ld.* | sed -E 's/^file=//; s/\.so.*//' |
    sort -u | tr '\n' ' ')
  want=$(tr ' ' '\n' <<<"$expected" | grep . | sort -u | tr '\n' ' ')
  if [ "$loaded" != "$want" ]; then
    echo "FAILED: orvex-host $args loaded [$loaded], not [$want]"; fail=1
  fi
done <<'CASES'
render DEMO/teentaal.wav --seconds 1 --out WORK/heard.wav|
render DEMO/keherwa.mp3 --seconds 1 --out WORK/heard.wav --click --count-in|
render DEMO/teentaal.wav --seconds 1 --out WORK/heard.wav --png WORK/cycle.png|libpng16
render DEMO/teentaal.wav --seconds 1 --png WORK/cycle.png --count|libfontconfig libfreetype libpng16
render WORK/float.wav --seconds 1 --out WORK/heard.wav|libsndfile
inspect DEMO/teentaal.wav|
talas|
register MODULE|libelf
CASES
exit $fail
