# soundexpand.exe against the Linux tool on the same folders: the same messages with the
# platform's line ends and its own error codes, the exit statuses by the same rules, and the
# Linux tool's WAVs byte for byte (both decode with the same libmpg123). The MP3s: MPEG-1
# stereo and MPEG-2 mono with the encoder's Info frame (its length trusted), one without it
# (a scan finds the length), and one behind an ID3v2 tag.
tool="$windows_out/soundexpand.exe"
snd="$work/snd"
mkdir -p "$snd/src" "$snd/empty"
sox -n -r 44100 -c 2 -b 16 "$snd/stereo.wav" synth 1.5 sine 440 sine 660 vol 0.5
sox -n -r 22050 -c 1 -b 16 "$snd/mono.wav" synth 0.8 pluck 220 vol 0.6
lame --quiet -b 128 "$snd/stereo.wav" "$snd/src/Stereo.mp3"
lame --quiet -m m -b 64 "$snd/mono.wav" "$snd/src/mono.mp3"
lame --quiet -t -b 96 "$snd/stereo.wav" "$snd/src/untagged.mp3"
lame --quiet --id3v2-only --tt "A title" -b 128 "$snd/mono.wav" "$snd/src/titled.mp3"
printf 'no frames here' > "$snd/src/junk.mp3"

# run_both NAME ARGS...: the same arguments to both tools, each on its own copy of the folders
# (a path argument names a folder under $snd); sets lin_out/lin_rc and win_out/win_rc.
run_both() {
  local args_lin=() args_win=() a
  rm -rf "$snd/lin" "$snd/win"
  mkdir -p "$snd/lin" "$snd/win"
  cp -r "$snd/src" "$snd/empty" "$snd/lin/"
  cp -r "$snd/src" "$snd/empty" "$snd/win/"
  for a in "$@"; do
    case "$a" in
      -*) args_lin+=("$a"); args_win+=("$a") ;;
      *) args_lin+=("$snd/lin/$a"); args_win+=("$(winpath "$snd/win/$a")") ;;
    esac
  done
  lin_out="$("$linux_soundexpand" "${args_lin[@]}"; echo "|$?")"
  lin_rc="${lin_out##*|}"; lin_out="${lin_out%|*}"
  win_out="$(wine "$tool" "${args_win[@]}"; echo "|$?")"
  win_rc="${win_out##*|}"; win_out="${win_out%|*}"
}
# Linux's line ends as Windows writes them; $(...) would strip the last, so into a variable.
crlf() { printf -v "$1" '%s' "${2//$'\n'/$'\r\n'}"; }

# name | arguments | what Windows prints beyond the Linux text (its own error codes)
while IFS='|' read -r name args windows_text; do
  # shellcheck disable=SC2086
  run_both $args
  crlf expected "$lin_out"
  [ -n "$windows_text" ] && crlf expected "$(printf '%b|' "$windows_text")" && expected="${expected%|}"
  expect "soundexpand $name: output" "$expected" "$win_out"
  expect "soundexpand $name: exit status" "$lin_rc" "$win_rc"
done <<'CASES'
without arguments||
a mode only|-x|
expands a folder, a file that is no MP3 reported|-x src|
delete mode on a folder without WAVs|-d src|
a folder without MP3s ends the run (file not found, 2)|-x empty src|
a missing folder (path not found, 3)|-x missing|Expanding 20+ sound files for fast access; one '.' per sound file\nPlease wait - this window will close when complete.Invalid file handle. Error is 3\n
CASES

# Several files decoded at once (SOUNDEXPAND_JOBS, passed through to the Windows process) print
# what one at a time prints.
SOUNDEXPAND_JOBS=3 run_both -x src
crlf expected "$lin_out"
expect "soundexpand with 3 jobs: output" "$expected" "$win_out"
expect "soundexpand with 3 jobs: exit status" "$lin_rc" "$win_rc"

# The samples, and a second run over what the first expanded.
run_both -x src
for name in Stereo mono untagged titled; do
  if [ -f "$snd/win/src/$name.wav" ]; then
    same_wav "soundexpand $name.wav is the Linux tool's byte for byte" \
      "$snd/lin/src/$name.wav" "$snd/win/src/$name.wav"
  else
    fail "soundexpand wrote $name.wav"
  fi
done
lin_again="$("$linux_soundexpand" -x "$snd/lin/src"; echo "|$?")"
win_again="$(wine "$tool" -x "$(winpath "$snd/win/src")"; echo "|$?")"
crlf expected "$lin_again"
expect "soundexpand a second run finds the WAVs" "$expected" "$win_again"
lin_delete="$("$linux_soundexpand" -d "$snd/lin/src"; echo "|$?")"
win_delete="$(wine "$tool" -d "$(winpath "$snd/win/src")"; echo "|$?")"
crlf expected "$lin_delete"
expect "soundexpand -d deletes the WAVs as Linux does" "$expected" "$win_delete"
expect "soundexpand -d leaves the MP3s, no WAV" "Stereo.mp3 junk.mp3 mono.mp3 titled.mp3 untagged.mp3" "$(cd "$snd/win/src" && LC_ALL=C; echo *)"
