# regsvr32 enters the control, its ProgIDs, the page, the type library (with the library id
# the description gives) and the two safe-for categories; the debugger output shows no failure
# message of the module's.
ocx="$windows_out/orvex.ocx"
clsid='{4579AA3F-1CF1-4B27-805F-7AFEA132F00D}'
libid='{5861CB68-1D45-4CF0-B974-14C4F56C21D0}'
page='{662B7610-9F63-41F7-A92A-6D6481AAD3C0}'
# A value of a key (its default one without a name), as reg query prints it.
regvalue() {
  if [ -n "$2" ]; then set -- "$1" /v "$2"; else set -- "$1" /ve; fi
  wine reg query "$@" 2>/dev/null | tr -d '\r' | awk -F'    ' 'NF >= 4 {print $4}'
}

out="$(WINEDEBUG=-all,+debugstr wine regsvr32 /s "$(winpath "$ocx")" 2>&1; echo "|$?")"
expect "regsvr32 registers" "0" "${out##*|}"
if printf '%s' "$out" | grep -q 'Failed to'; then
  fail "registration writes no failure to the debugger" "$(printf '%s' "$out" | grep 'Failed to')"
else
  pass "registration writes no failure to the debugger"
fi
while IFS='|' read -r key value expected; do
  expect "registry $key ${value:-(default)}" "$expected" "$(regvalue "HKCR\\$key" "$value")"
done <<CASES
ORVEX.OrvexCtrl.1\\CLSID||$clsid
CLSID\\$clsid||Orvex Control
CLSID\\$clsid\\ProgID||ORVEX.OrvexCtrl.1
CLSID\\$clsid\\InprocServer32||$(winpath "$ocx")
CLSID\\$clsid\\InprocServer32|ThreadingModel|Apartment
CLSID\\$clsid\\MiscStatus\\1||131473
CLSID\\$clsid\\TypeLib||$libid
CLSID\\$clsid\\Version||1.0
TypeLib\\$libid\\1.0||Orvex ActiveX Control module
TypeLib\\$libid\\1.0\\409\\win64||$(winpath "$ocx")
Component Categories\\{7DD95801-9882-11CF-9FA9-00AA006C42C4}|409|Controls that are safely scriptable
Component Categories\\{7DD95802-9882-11CF-9FA9-00AA006C42C4}|409|Controls safely initializable from persistent data
CASES
# A key is looked for up to three times: on a loaded machine Wine's reg has been seen to fail
# once on a key that is there; a key that is not fails every time.
regkey_exists() {
  for _ in 1 2 3; do
    wine reg query "$1" >/dev/null 2>&1 && return 0
  done
  return 1
}
for catid in 7DD95801 7DD95802; do
  if regkey_exists "HKCR\\CLSID\\$clsid\\Implemented Categories\\{$catid-9882-11CF-9FA9-00AA006C42C4}"; then
    pass "the control is marked with category $catid"
  else
    fail "the control is marked with category $catid"
  fi
done
out="$(wine regsvr32 /s "$(winpath "$ocx")"; echo "|$?")"
expect "registering twice succeeds" "0" "${out##*|}"

# Without the category manager (its class taken out of the registry for the while): the four
# debug messages in order, the control's class entered all the same, and the result is the
# last category step's failure.
manager='HKCR\CLSID\{0002E005-0000-0000-C000-000000000046}'
wine reg export "$manager" "$(winpath "$work/manager.reg")" /y >/dev/null 2>&1
wine reg delete "$manager" /f >/dev/null 2>&1
wine reg delete "HKCR\\ORVEX.OrvexCtrl.1" /f >/dev/null 2>&1
out="$(WINEDEBUG=-all,+debugstr wine regsvr32 /s "$(winpath "$ocx")" 2>&1; echo "|$?")"
messages="$(printf '%s' "${out%|*}" | sed -n 's/.*OutputDebugStringA "\(.*\)\\n"$/\1/p')"
expect "without the category manager: the debug messages" "Failed to create component category (scriptable)!
Failed to create component category (persistence)!
Failed to register control as safe for scripting!
Failed to register control as safe for initializing!" "$messages"
if [ "${out##*|}" != 0 ]; then pass "without the category manager: regsvr32 reports the failure"; else fail "without the category manager: regsvr32 reports the failure"; fi
expect "without the category manager: the class is entered all the same" "$clsid" \
  "$(regvalue 'HKCR\ORVEX.OrvexCtrl.1\CLSID' '')"
wine reg import "$(winpath "$work/manager.reg")" >/dev/null 2>&1
out="$(wine regsvr32 /s "$(winpath "$ocx")"; echo "|$?")"
expect "with the manager back, registering succeeds" "0" "${out##*|}"
