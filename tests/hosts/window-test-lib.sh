# Sourced by the practice window's tests: the work folder, the session under a virtual display,
# the checks of what it printed and the summary at the end.
# The caller sets host and demo first; the session script it writes to $work/session.sh is run
# with the host, the demo folder and the work folder as its arguments.

# Skips (77) where a tool is missing; then the work folder, removed at exit, as home and data
# folder, with SDL's dummy sound.
window_test_begin() { # the tools needed beyond xvfb-run and xdotool
  for tool in xvfb-run xdotool "$@"; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
  done
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  export HOME="$work" XDG_DATA_HOME="$work/data" SDL_AUDIODRIVER=dummy
}

# Runs $work/session.sh under a virtual display; a failed session ends the test.
window_test_session() {
  timeout 240 xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/session.sh" "$host" "$demo" "$work" ||
    { echo "the session failed"; cat "$work/err.txt" 2>/dev/null; exit 1; }
  fail=0
}

check() { # what, then a command that must succeed
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; fail=1; fi
}

# Ends the test: on a failure, what the window printed and its errors.
window_test_end() {
  if [ $fail -ne 0 ]; then
    echo "--- printed:"; cat "$work/out.txt"; echo "--- errors:"; cat "$work/err.txt"
  fi
  exit $fail
}
