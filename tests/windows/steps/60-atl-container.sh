# Wine's ATL container (AtlAxWin with the ProgID as its text) creates, activates and draws the
# control; what the screen shows of it, before and after a click into the cycle, is the Linux
# host's snapshot of the same state pixel for pixel.
wine regsvr32 /s "$(winpath "$ocx")"
out="$(wine "$windows_out/tests/orvex-atl-test.exe" "$(winpath "$work/demo/teentaal.wav")" \
  "$(winpath "$work/atl-before.bmp")" "$(winpath "$work/atl-after.bmp")" 2>/dev/null | tr -d '\r'; echo "|${PIPESTATUS[0]}")"
printf '%s\n' "${out%|*}" | sed 's/^/     /'
expect "the ATL container test passed every check" "0" "${out##*|}"
last="$(printf '%s' "${out%|*}" | grep -v '^$' | tail -n1)"
if [[ "$last" =~ ^checks\ [0-9]+,\ failures\ 0$ ]]; then pass "the ATL container test ran to its end"; else fail "the ATL container test ran to its end" "$last"; fi
# The same state on Linux: a 400 x 100 control, the sound loaded with the cycle drawn, then a
# click at (300, 50), each painted after 300 ms.
cat > "$work/atl.ors" <<SCRIPT
create 400 100
call initBass
set bTalaTimer true
call SetURL "$work/demo/teentaal.wav" true false
wait 300
snapshot $work/linux-before.png
click 300 50
wait 300
snapshot $work/linux-after.png
SCRIPT
"$linux_host" run "$work/atl.ors" >/dev/null 2>&1
for state in before after; do
  if [ -f "$work/atl-$state.bmp" ] && [ -f "$work/linux-$state.png" ]; then
    differing="$(compare -metric AE "$work/linux-$state.png" "$work/atl-$state.bmp" null: 2>&1)"
    expect "the ATL container shows the Linux snapshot $state the click" "0" "$differing"
  else
    fail "the ATL container shows the Linux snapshot $state the click" "a picture is missing"
  fi
done
