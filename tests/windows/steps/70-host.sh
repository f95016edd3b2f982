# orvex-host.exe against the Linux host: the example scripts run by both give the same output
# and the same recordings byte for byte (WAV sounds), and the same snapshots but for the text's
# glyphs (GDI's against FreeType's); a render of a demo sound gives the same WAV and picture.
# The control comes from the registry when it is registered, else from orvex.ocx beside the
# program; both share the one engine in orvex_audio.dll, whose virtual time the render drives.
host_exe="$windows_out/orvex-host.exe"
ocx="$windows_out/orvex.ocx"
examples="$here/../../hosts/orvex-host/examples"

exports="$(x86_64-w64-mingw32-objdump -p "$ocx" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk '/\[/ && NR > 1 {print $NF}' | tr '\n' ' ')"
expect "orvex.ocx exports exactly its four entry points" \
  "DllCanUnloadNow DllGetClassObject DllRegisterServer DllUnregisterServer " "$exports"
for module in orvex.ocx orvex-host.exe soundexpand.exe; do
  if x86_64-w64-mingw32-objdump -p "$windows_out/$module" | grep -q 'DLL Name: orvex_audio.dll'; then
    pass "$module uses the engine in orvex_audio.dll"
  else
    fail "$module uses the engine in orvex_audio.dll"
  fi
done

# Each side runs in a folder of its own holding the demo library as demo/ and the folders the
# examples write into; `side NAME COMMAND...` runs there, its output (line ends as Linux's, the
# timing line dropped) in NAME.out, its exit status as the last line.
hosts="$work/host"
for s in lin win; do
  mkdir -p "$hosts/$s/build" "$hosts/$s/docs"
  ln -sfn "$demo_library" "$hosts/$s/demo"
done
side() {
  local name="$1" folder="$hosts/$2"
  shift 2
  (cd "$folder" && "$@" 2>&1; echo "exit $?") | tr -d '\r' | grep -v '^took ' > "$folder/$name.out"
}
# same_pixels NAME A B [CROP]: two pictures (or the part CROP of each) equal pixel for pixel.
same_pixels() {
  local name="$1" a="$2" b="$3" crop="${4:-}"
  if [ ! -f "$a" ] || [ ! -f "$b" ]; then fail "$name" "a picture is missing"; return; fi
  if [ -n "$crop" ]; then
    convert "$a" -crop "$crop" +repage "$hosts/a.png" && a="$hosts/a.png"
    convert "$b" -crop "$crop" +repage "$hosts/b.png" && b="$hosts/b.png"
  fi
  expect "$name" "0" "$(compare -metric AE "$a" "$b" null: 2>&1)"
}
same_bytes() {
  if cmp -s "$2" "$3"; then pass "$1"; else fail "$1" "$(cmp "$2" "$3" 2>&1 | head -n1)"; fi
}

# The control registered (the ATL step left it so): CoCreateInstance of the ProgID.
for script in practice cycle-snapshot first-look; do
  cp "$examples/$script.ors" "$hosts/lin/"
  cp "$examples/$script.ors" "$hosts/win/"
  side "$script" lin "$linux_host" run "$script.ors"
  side "$script" win wine "$host_exe" run "$script.ors"
  # Linux finds no registered control and says it uses its module beside it.
  expect "orvex-host.exe run $script.ors prints what Linux prints" \
    "$(grep -v 'is not registered' "$hosts/lin/$script.out")" "$(cat "$hosts/win/$script.out")"
done
same_bytes "practice.ors records the Linux recording byte for byte" \
  "$hosts/lin/build/demo-practice.wav" "$hosts/win/build/demo-practice.wav"
# 400 x 40 with the count: the cycle is the left 318 pixels.
same_pixels "practice.ors snapshots the Linux cycle pixel for pixel" \
  "$hosts/lin/build/demo-practice.png" "$hosts/win/build/demo-practice.png" 330x40+0+0
same_pixels "cycle-snapshot.ors snapshots the Linux cycle pixel for pixel" \
  "$hosts/lin/docs/cycle-400x40.png" "$hosts/win/docs/cycle-400x40.png" 330x40+0+0

# A render of a demo sound: the same lines, WAV and picture.
render_args=(render demo/teentaal.wav --seconds 5 --speed 0.8 --out build/render.wav --png build/render.png)
side render lin "$linux_host" "${render_args[@]}"
side render win wine "$host_exe" "${render_args[@]}"
expect "orvex-host.exe render prints what Linux prints" \
  "$(grep -v 'is not registered' "$hosts/lin/render.out")" "$(cat "$hosts/win/render.out")"
same_bytes "orvex-host.exe render writes the Linux WAV byte for byte" \
  "$hosts/lin/build/render.wav" "$hosts/win/build/render.wav"
same_pixels "orvex-host.exe render draws the Linux picture pixel for pixel" \
  "$hosts/lin/build/render.png" "$hosts/win/build/render.png"

# Files are bytes, never text: the click's own WAV (written by the host) holds line feeds, and a
# beat map with a 0x1A byte (an end of file to a text reader) is read whole.
click_args=(render demo/teentaal.wav --seconds 3 --click --out build/click.wav)
side click lin "$linux_host" "${click_args[@]}"
side click win wine "$host_exe" "${click_args[@]}"
same_bytes "orvex-host.exe render --click writes the Linux WAV byte for byte" \
  "$hosts/lin/build/click.wav" "$hosts/win/build/click.wav"
for s in lin win; do
  cp "$demo_library/teentaal.wav" "$hosts/$s/build/sub.wav"
  cp "$demo_library/teentaal.xpp" "$hosts/$s/build/sub.xpp"
  printf '\032' | dd of="$hosts/$s/build/sub.xpp" bs=1 seek=8 conv=notrunc status=none
done
side inspect lin "$linux_host" inspect build/sub.wav
side inspect win wine "$host_exe" inspect build/sub.wav
expect "orvex-host.exe inspect reads a beat map holding 0x1A as Linux does" \
  "$(grep -v 'is not registered' "$hosts/lin/inspect.out" | sed 's|[^"]*/build/|build/|g')" \
  "$(sed 's|[^"]*[/\\]build[/\\]|build/|g' "$hosts/win/inspect.out")"

# An MP3 with its beat map: libmpg123 decodes it as on Linux, in parts while the control loads
# it, so the beats fall where they fall on Linux and the recording is Linux's byte for byte.
cat > "$hosts/mp3.ors" <<'SCRIPT'
create 400 40
call initBass
set bTalaTimer true
set propSpeed 0.8
call SetURL "demo/keherwa.mp3" true false
record build/keherwa.wav
call Play
wait 4000
call Stop
SCRIPT
cp "$hosts/mp3.ors" "$hosts/lin/"
cp "$hosts/mp3.ors" "$hosts/win/"
side mp3 lin "$linux_host" run mp3.ors
side mp3 win wine "$host_exe" run mp3.ors
expect "orvex-host.exe run of an MP3 prints what Linux prints" \
  "$(grep -v 'is not registered' "$hosts/lin/mp3.out")" "$(cat "$hosts/win/mp3.out")"
same_wav "orvex-host.exe run of an MP3 records the Linux recording byte for byte" \
  "$hosts/lin/build/keherwa.wav" "$hosts/win/build/keherwa.wav"

# Run again where its recordings are: each is replaced (an existing output is not taken for the
# sound being read, as the C runtime's file identity would have it), and a recording onto the
# sound a control reads is refused as on Linux.
side again win wine "$host_exe" run mp3.ors
expect "orvex-host.exe run again over its own recording" \
  "$(cat "$hosts/win/mp3.out")" "$(cat "$hosts/win/again.out")"
for s in lin win; do
  cp "$demo_library/teentaal.wav" "$hosts/$s/build/own.wav"
  cp "$demo_library/teentaal.xpp" "$hosts/$s/build/own.xpp"
  printf 'create 400 40\ncall initBass\ncall SetURL "build/own.wav" true false\nrecord build/own.wav\n' > "$hosts/$s/onto.ors"
done
side onto lin "$linux_host" run onto.ors
side onto win wine "$host_exe" run onto.ors
expect "orvex-host.exe refuses to record onto the sound it reads, as Linux does" \
  "$(grep -v 'is not registered' "$hosts/lin/onto.out")" "$(cat "$hosts/win/onto.out")"
same_bytes "the refused recording leaves the sound as it was" "$demo_library/teentaal.wav" "$hosts/win/build/own.wav"

# Not registered: the module beside the program, as the Linux host does it.
wine regsvr32 /s /u "$(winpath "$ocx")"
rm -f "$hosts/win/build/demo-practice.wav"
side practice-beside win wine "$host_exe" run practice.ors
expect "unregistered, orvex-host.exe says it uses orvex.ocx beside it" \
  "orvex-host: ORVEX.OrvexCtrl.1 is not registered; using $(winpath "$windows_out")\\orvex.ocx" \
  "$(head -n1 "$hosts/win/practice-beside.out")"
expect "unregistered, orvex-host.exe run practice.ors prints what Linux prints" \
  "$(tail -n +2 "$hosts/lin/practice.out")" "$(tail -n +2 "$hosts/win/practice-beside.out")"
same_bytes "unregistered, practice.ors records the Linux recording byte for byte" \
  "$hosts/lin/build/demo-practice.wav" "$hosts/win/build/demo-practice.wav"

# `register` and `unregister` do what regsvr32 does.
side register win wine "$host_exe" register "$(winpath "$ocx")"
expect "orvex-host.exe register" "$(printf 'DllRegisterServer: S_OK (0x00000000)\nexit 0')" \
  "$(cat "$hosts/win/register.out")"
expect "orvex-host.exe register enters the ProgID" "$clsid" "$(regvalue 'HKCR\ORVEX.OrvexCtrl.1\CLSID' '')"
side unregister win wine "$host_exe" unregister "$(winpath "$ocx")"
expect "orvex-host.exe unregister" "$(printf 'DllUnregisterServer: S_OK (0x00000000)\nexit 0')" \
  "$(cat "$hosts/win/unregister.out")"
expect "orvex-host.exe unregister removes the ProgID" "" "$(regvalue 'HKCR\ORVEX.OrvexCtrl.1\CLSID' '')"

# The verbs Windows does not have say so.
side play win wine "$host_exe" play demo/teentaal.wav
expect "orvex-host.exe play says it is not available" \
  "$(printf 'orvex-host: play is not available on Windows; render writes the same practice to a file\nexit 1')" \
  "$(cat "$hosts/win/play.out")"
side beatmap win wine "$host_exe" beatmap demo/teentaal.wav --beats 16
expect "orvex-host.exe beatmap says it is not available" \
  "$(printf 'orvex-host: beatmap is not available on Windows\nexit 1')" "$(cat "$hosts/win/beatmap.out")"
