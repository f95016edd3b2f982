#!/usr/bin/env bash
# One control in a process: the host's own code holds none of the control's (nm shows no
# COrvexCtrl in the pieces named), and every verb that plays loads the control's module, which
# the loader's own record of the files it opens shows.
# usage: one-control-test.sh ORVEX_HOST DEMO_DIR HOST_PIECE...
set -uo pipefail
host=$1
demo=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_DATA_HOME="$work/data" ORVEX_REGISTRY="$work/registry"

fail=0
for piece in "$@"; do
  found=$(nm -C "$piece" 2>/dev/null | grep -c 'COrvexCtrl')
  if [ "$found" != 0 ]; then
    echo "FAILED: $piece names COrvexCtrl $found times"; fail=1
  fi
done

printf 'create\ncall initBass\ncall SetURL "%s/dadra.wav" true false\ncall Play\nwait 500\n' \
  "$demo" >"$work/play.ors"
while IFS='|' read -r args; do
  args=${args//DEMO/$demo}
  args=${args//WORK/$work}
  rm -f "$work"/ld.*
  # shellcheck disable=SC2086
  LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld" "$host" $args </dev/null >"$work/out" 2>"$work/err" ||
    { echo "FAILED: orvex-host $args: $(cat "$work/err")"; fail=1; continue; }
  grep -q 'file=[^ ]*/orvex\.so ' "$work"/ld.* ||
    { echo "FAILED: orvex-host $args did not load orvex.so"; fail=1; }
done <<'CASES'
render DEMO/dadra.wav --seconds 1 --out WORK/heard.wav
render DEMO/dadra.wav --seconds 1 --tanpura pa --click --png WORK/cycle.png
run WORK/play.ors
CASES
exit $fail
