#!/usr/bin/env bash
# What `--help` and a usage error do for each verb: help goes to standard output with status 0,
# a usage error to standard error with status 2.
# usage: usage-test.sh ORVEX_HOST
set -uo pipefail
host=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_DATA_HOME="$work/data"

fail=0
# arguments | status | stream the usage goes to | text it holds
while IFS='|' read -r args status stream text; do
  # shellcheck disable=SC2086
  "$host" $args >"$work/out" 2>"$work/err"
  got=$?
  what="orvex-host $args"
  if [ "$got" != "$status" ]; then
    echo "FAILED: $what exited $got, not $status"; fail=1
  fi
  if ! grep -qF -- "$text" "$work/$stream"; then
    echo "FAILED: $what did not print \"$text\" on $stream"; fail=1
  fi
done <<'CASES'
--help|0|out|usage: orvex-host run SCRIPT
-h|0|out|orvex-host render SOUND
play --help|0|out|--print-status
window --help|0|out|usage: orvex-host play SOUND
render --help|0|out|--speed F
render x.wav --help|0|out|usage: orvex-host render SOUND
inspect --help|0|out|usage: orvex-host inspect SOUND
beatmap --help|0|out|usage: orvex-host beatmap SOUND --beats N
register --help|0|out|usage: orvex-host register MODULE
unregister --help|0|out|usage: orvex-host unregister MODULE
run --help|0|out|usage: orvex-host run SCRIPT
|2|err|usage: orvex-host run SCRIPT
play|2|err|no SOUND given
play --speed 9 x.wav|2|err|--speed takes a factor
render|2|err|usage
bogus|2|err|usage: orvex-host
bogus --help|2|err|usage: orvex-host
CASES
[ $fail -eq 0 ] && echo "usage: all cases as they should be"
exit $fail
