# Our own container and sink: the persisted set through a property bag (the names, types and
# values of the Linux control's set) and a stream, events through the connection point with the
# control active in a window, and DllCanUnloadNow once everything is released.
out="$(wine "$windows_out/tests/orvex-container-test.exe" "$(winpath "$work/demo/teentaal.wav")" 2>/dev/null | tr -d '\r'; echo "|${PIPESTATUS[0]}")"
printf '%s\n' "${out%|*}" | grep -v '^bag \|^stream ' | sed 's/^/     /'
expect "the container test passed every check" "0" "${out##*|}"
last="$(printf '%s' "${out%|*}" | grep -v '^$' | tail -n1)"
if [[ "$last" =~ ^checks\ [0-9]+,\ failures\ 0$ ]]; then pass "the container test ran to its end"; else fail "the container test ran to its end" "$last"; fi
# The set a fresh control saves: the Linux control's names and defaults, each with its
# automation type (VT_I4 3, VT_BOOL 11, VT_I2 2); the step properties only away from their
# defaults.
expected_bag="bag _Version vt 3 65536
bag bTimerActive vt 11 False
bag bTimerBroadcast vt 11 False
bag bInitBASS vt 11 False
bag bSlide vt 11 False
bag bTalaTimer vt 11 False
bag bTalaCount vt 11 False
bag volume vt 2 256
bag TimerMillisec vt 3 1000
bag bckgrndColour vt 3 16777215"
expect "the property bag holds the persisted set" "$expected_bag" "$(printf '%s\n' "${out%|*}" | grep '^bag ')"
