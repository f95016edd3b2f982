# Clients nobody here wrote: Wine's cscript running VBScript and JScript against the control.
sound="$work/demo/teentaal.wav"
mkdir -p "$work/demo"
cp "$demo_library"/teentaal.* "$work/demo/"
# name | value written | VarType the read must give (11 Boolean, 2 Integer, 3 Long, 4 Single,
# 5 Double, 8 String)
properties="$(cat <<'TABLE'
bTimerActive|True|11
bTimerBroadcast|True|11
TimerMillisec|250|3
bInitBASS|True|11
volume|77|2
propSpeed|1.25|4
propSpeedCurrent|0.75|4
bTalaTimer|False|11
nLoopCount|3|2
nLoops|5|2
bckgrndColour|&H336699|3
bSlide|True|11
SampleLength|12.5|5
SampleLengthCalc|2.25|5
nSamples|44100|5
bSnapMainBeats|True|11
bTalaCount|True|11
TaalType|"Jhaptaal"|8
nJoinFadeMs|12|2
nSliceEnd|2|2
nTransposeCents|-150|3
TABLE
)"
checks=""
while IFS='|' read -r name value type; do
  checks+="o.$name = $value : got = o.$name : Check \"$name written and read\", Err.Number = 0 And got = $value And VarType(got) = $type, \"got \" & got & \" of type \" & VarType(got) & \" \" & Err.Description : Err.Clear"$'\r\n'
done <<< "$properties"
awk -v checks="$checks" '/@PROPERTIES@/ { printf "%s", checks; next } { print }' \
  "$here/scripts/control.vbs" > "$work/control.vbs"
cp "$here/scripts/control.js" "$work/control.js"
# TaalType is kept in the setting file all users share: ProgramData\Tavrio\RGSTNG.XPG, holding
# the value the last script wrote (VBScript "Jhaptaal", then JScript "Rupak"), no line end.
setting="$WINEPREFIX/drive_c/ProgramData/Tavrio/RGSTNG.XPG"
declare -A taal=([control.vbs]=Jhaptaal [control.js]=Rupak)
for script in control.vbs control.js; do
  out="$(wine cscript //nologo "$(winpath "$work/$script")" "$(winpath "$sound")" 2>/dev/null; echo "|$?")"
  rc="${out##*|}"
  printf '%s\n' "${out%|*}" | tr -d '\r' | grep -v '^$' | sed 's/^/     /'
  expect "cscript $script: every check passed" "0" "$rc"
  # A script that stops on an error of its own still exits 0: it must have reached its end.
  last="$(printf '%s' "${out%|*}" | tr -d '\r' | grep -v '^$' | tail -n1)"
  if [[ "$last" =~ ^checks\ ([0-9]+),\ failures\ 0$ ]] && [ "${BASH_REMATCH[1]}" -ge 1 ]; then
    pass "cscript $script ran to its end: $last"
  else
    fail "cscript $script ran to its end" "last line: $last"
  fi
  expect "cscript $script: the setting file holds TaalType" "${taal[$script]}" "$(cat "$setting" 2>/dev/null)"
done
