# Sourced by the keyboard tests: a work folder removed at the end with every
# process the test started, waiting, failing, an X server of their own, and
# screenshots taken once the window has drawn what it logged.

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Waits up to 20 s for a command to succeed.
await() {
  for _ in $(seq 200); do "$@" && return 0; sleep 0.1; done
  return 1
}

# Prints the first shown window that `xdotool search` finds with the given
# options, waiting up to 30 s for one: a search that meets a window going
# away meanwhile fails, and is tried again.
await_shown() {
  local found
  for _ in $(seq 300); do
    # Whole, not through head: a search cut short by a closed pipe fails.
    found=$(xdotool search --onlyvisible "$@" 2>/dev/null) && [ -n "$found" ] && echo "${found%%$'\n'*}" && return 0
    sleep 0.1
  done
  return 1
}

# Starts Xvfb on a free display and makes it DISPLAY. Not reset when its last
# client leaves: a client that connects during the reset, as the next xdotool
# does between two programs, is refused. Without auto-repeat: a key that
# xdotool presses and releases at once would repeat where the machine is so
# busy that the release comes half a second later.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset -r 3>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  await test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(head -n1 "$work/display")"
}

# The window's log fills the lower third of its image, and no focused field,
# caret or pressed button lies there.
log_part() { convert "$1" -gravity south -crop 100%x33%+0+0 +repage "$2"; }

# Notes how window $1 shows its log now, before a change to it.
note_log() {
  import -window "$1" "$work/log-before.png" && log_part "$work/log-before.png" "$work/log-before-part.png" ||
    fail "could not take an image of the window"
}

# Whether window $1 shows its log otherwise than at note_log; its image is
# left in log-now.png.
log_changed() {
  import -window "$1" "$work/log-now.png" && log_part "$work/log-now.png" "$work/log-now-part.png" || return 1
  local differ=0
  compare -metric AE "$work/log-before-part.png" "$work/log-now-part.png" null: 2>/dev/null || differ=$?
  [ "$differ" -eq 1 ]  # 2 is an error
}

# Waits until window $1 has drawn a change to its log since note_log, then
# saves that image of it to $2.
screenshot_logged() {
  await log_changed "$1" || fail "the window did not draw its log"
  cp "$work/log-now.png" "$2"
}
