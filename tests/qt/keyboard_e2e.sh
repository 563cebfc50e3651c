#!/usr/bin/env bash
# Starts the real program on a real X server and drives it by keyboard alone,
# as a user would: Tab through the fields, type the path, open the file dialog
# and cancel it, type both IDs, Alt+P. Then checks the index file's bytes and
# saves a screenshot of the window. Also starts it with its standard streams
# closed, and under a file-size limit that cuts the copy's write short; and
# where a notice box opens.
# Usage: keyboard_e2e.sh PROGRAM SCREENSHOT WRITE_STANDARD_INDEX
set -euo pipefail
program=$1 screenshot=$2 fixture=$3

for tool in Xvfb xdotool import convert compare; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (scripts/test installs it)"; exit 77; }
done
for tool in cmp truncate; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing" >&2; exit 1; }
done

. "$(dirname "$0")/../support/e2e.sh"
start_xvfb
# The program is to show its window on this server, whatever platform the
# environment names.
export QT_QPA_PLATFORM=xcb

# Finds a shown window of the program ($program_pid) by its caption.
find_window() { xdotool search --all --onlyvisible --pid "$program_pid" --name "$1" | head -n1; }
await_window() {
  timeout 20 xdotool search --all --sync --onlyvisible --pid "$program_pid" --name "$1" | head -n1 |
    grep . || fail "$2: $(cat "$work/program.log" 2>/dev/null)"
}
main_window() { await_window '^Anim\.IDX Information\.\.\.$' "the window did not appear"; }
stop_program() { kill "$program_pid"; wait "$program_pid" 2>/dev/null || true; }

# The tests' standard index file at $1, in which ID 201 (C9) is free, and
# what copying C8 to C9 makes of it at $2. With $2 = short, the file ends
# right after C9's empty marker, so the copy grows it.
make_index() {
  mkdir -p "$(dirname "$1")"
  if [ "${2:-}" = short ]; then
    "$fixture" "$1"
    truncate -s 264784 "$1"
  else
    "$fixture" "$1" "$2"
  fi
}

# Types the path and both IDs from the start, with a browse between that is
# cancelled after typing another name.
type_copy() {
  local window=$1 path=$2 dialog
  xdotool windowfocus --sync "$window"
  # The focus starts on the log: Tab to the path, then to "...".
  xdotool key Tab
  xdotool type --delay 10 "$path"
  xdotool key Tab space
  dialog=$(await_window '^Open$' "the file dialog did not open")
  xdotool windowfocus --sync "$dialog"
  xdotool type --delay 10 "not this one.idx"
  xdotool key Escape
  await test -z "$(find_window '^Open$')" || fail "the file dialog did not close"
  xdotool windowfocus --sync "$window"
  # Past "&Process" to the old ID, then the new one.
  xdotool key Tab Tab
  xdotool type --delay 10 "c8"
  xdotool key Tab
  xdotool type --delay 10 "C9"
}

# 1. The copy, in a private home folder, with toolkit options on the command
# line that must change nothing. Where a private mount is allowed the program
# sees that folder as /home/user, a path a user would have, and the
# screenshot shows it.
mkdir -p "$work/home/user"
if unshare -Urm true 2>/dev/null; then
  home=/home/user
  in_home=(unshare -Urm sh -c 'mount --bind "$0" /home && exec "$@"' "$work/home")
else
  home=$work/home/user
  in_home=()
fi
index="$work/home/user/game/anim.idx"
make_index "$index" "$work/expected"

HOME=$home "${in_home[@]}" "$program" -qwindowtitle Hacked -reverse 2>"$work/program.log" &
program_pid=$!
pids+=("$program_pid")
window=$(main_window)
type_copy "$window" "$home/game/anim.idx"
note_log "$window"
xdotool key alt+p
await cmp -s "$index" "$work/expected" || fail "the index file does not hold the copied block"
screenshot_logged "$window" "$screenshot"
left=$(cd "$work/home" && find . | sort | tr '\n' ' ')
[ "$left" = ". ./user ./user/game ./user/game/anim.idx " ] || fail "the home folder now holds: $left"
stop_program
echo "PASS: the keyboard-driven copy changed exactly bytes 264780-265559; screenshot in $screenshot"

# 2. Started with standard input, output and error closed.
for closed in "2" "0 1 2"; do
  redirections=()
  for fd in $closed; do redirections+=("$fd>&-"); done
  eval '"$program" '"${redirections[*]}"' &'
  program_pid=$!
  pids+=("$program_pid")
  main_window >/dev/null
  stop_program
  echo "PASS: the window shows with descriptors $closed closed"
done

# 3. A file-size limit that cuts the copy's write short, with the signal at
# its default action: the program reports it and goes on.
short="$work/short/anim.idx"
make_index "$short" short
(ulimit -f 259 && exec "$program") 2>"$work/program.log" &  # 265216 bytes; the copy needs 265560
program_pid=$!
pids+=("$program_pid")
window=$(main_window)
type_copy "$window" "$short"
xdotool key alt+p
await_window '^Error$' "no error box for the write cut short" >/dev/null
kill -0 "$program_pid" 2>/dev/null || fail "the program ended"
[ -n "$(find_window '^Anim\.IDX Information\.\.\.$')" ] || fail "the window is gone"
stop_program
echo "PASS: a write cut short by a file-size limit shows an error box and the window stays"

# 4. A notice box (Alt+P with a file but no ID) opens in the middle of the
# screen, not where Qt's guess at a window frame would put it.
"$program" 2>"$work/program.log" &
program_pid=$!
pids+=("$program_pid")
window=$(main_window)
xdotool windowfocus --sync "$window"
xdotool key Tab
xdotool type --delay 10 "$index"
xdotool key alt+p
# Placed before it is shown: where it appears is where it opens.
box=$(await_window '^animidx$' "no notice box for a missing ID")
eval "$(xdotool getwindowgeometry --shell "$box")"
read -r screen_width screen_height < <(xdotool getdisplaygeometry)
off_x=$((X + WIDTH / 2 - screen_width / 2)) off_y=$((Y + HEIGHT / 2 - screen_height / 2))
[ "${off_x#-}" -le 2 ] && [ "${off_y#-}" -le 2 ] ||
  fail "the notice box's middle is $off_x, $off_y pixels off the screen's"
stop_program
echo "PASS: the notice box opens in the middle of the screen"
