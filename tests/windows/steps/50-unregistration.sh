# regsvr32 /u removes the classes, the ProgIDs and the type library; the categories stay, as on
# Linux; a script's CreateObject then fails as the script host says it does.
out="$(wine regsvr32 /s /u "$(winpath "$ocx")"; echo "|$?")"
expect "regsvr32 /u unregisters" "0" "${out##*|}"
for key in "ORVEX.OrvexCtrl.1" "CLSID\\$clsid\\InprocServer32" "CLSID\\$clsid\\ProgID" \
           "CLSID\\$page\\InprocServer32" "TypeLib\\$libid\\1.0"; do
  if wine reg query "HKCR\\$key" >/dev/null 2>&1; then fail "unregistered: $key is gone"; else pass "unregistered: $key is gone"; fi
done
for catid in 7DD95801 7DD95802; do
  if wine reg query "HKCR\\Component Categories\\{$catid-9882-11CF-9FA9-00AA006C42C4}" >/dev/null 2>&1; then
    pass "category $catid stays"
  else
    fail "category $catid stays"
  fi
done
out="$(wine cscript //nologo "$(winpath "$here/scripts/create.vbs")" 2>/dev/null | tr -d '\r')"
expect "CreateObject after unregistering" "error 429: ActiveX component can't create object" "$out"
