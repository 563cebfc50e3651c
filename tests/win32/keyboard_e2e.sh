#!/usr/bin/env bash
# Starts the real Windows program under Wine on an X server at 96, 144 and 192
# DPI and drives it by keyboard alone, as a user would: Tab through the
# fields, type the path and both IDs, Alt+P. Then checks the window's size and
# the index file's bytes, and saves a screenshot at 96 and at 192 DPI. Then,
# with PROBE.exe from another process as a screen reader and the taskbar do:
# the fields' names, the arrow keys, a minimise and restore from the taskbar
# entry, and closes from the taskbar and to the form while a box or the file
# dialog is up.
# It runs in the build's Wine session (cmake/wine-session.sh BUILD exec ...),
# whose server runs in WINEPREFIX, booted on this DISPLAY, with the session's
# Wine desktop; without a DISPLAY it starts Xvfb. It waits for what it
# checks to happen, never for a fixed time.
# Usage: keyboard_e2e.sh PROGRAM.exe SCREENSHOT WRITE_STANDARD_INDEX.exe PROBE.exe
set -euo pipefail
program=$1 screenshot=$2 fixture=$3 probe=$4

for tool in wine winepath Xvfb xdotool import convert compare cmp; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/test installs it)" >&2; exit 1; }
done

. "$(dirname "$0")/../support/e2e.sh"
[ -n "${DISPLAY:-}" ] || start_xvfb

# Wine reads the screen's DPI from the registry when a program starts; it
# goes back to 96 when the test ends.
set_dpi() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1 ||
    fail "could not set the DPI to $1"
}
probe() { wine "$probe" "$@" </dev/null | tr -d '\r'; }
focus_is() { [ "$(probe focus)" = "$1" ]; }
boxes_up() { [ "$(probe boxes)" = "$1" ]; }
minimised() { [ "$(probe minimised)" = 1 ]; }
x_focus_is() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
# Closes from the taskbar entry and to the form leave the box up and the
# program running, once it has taken them.
closes_wait() {
  probe SC_CLOSE
  probe WM_CLOSE
  probe settled || fail "at $dpi DPI the program did not take the closes, or ended"
  boxes_up 1 || fail "at $dpi DPI a close did not wait for $1"
}

# The index file lies on a drive G: of its own, so that the screenshots show
# a path a user would have.
drive="$WINEPREFIX/dosdevices/g:"
[ ! -e "$drive" ] || fail "the prefix has a drive G: already"
trap 'set_dpi 96; rm -f "$drive"; cleanup' EXIT

# At each DPI: the form's size, then the copy by keyboard on the tests'
# standard index file, in which ID 201 (C9) is free.
for dpi in 96 144 192; do
  index="$work/$dpi/My Games/anim.idx" windows_path='G:\My Games\anim.idx'
  mkdir -p "$(dirname "$index")"
  ln -sfn "$work/$dpi" "$drive"
  wine "$fixture" "$windows_path" "$(winepath -w "$work/$dpi/expected")" </dev/null ||
    fail "could not write the index file"

  set_dpi "$dpi"
  wine "$program" >"$work/program.log" 2>&1 </dev/null &
  program_pid=$!
  pids+=("$program_pid")
  # This program's window: the one the last program showed may still be on
  # the X server, which takes the end of a program in its own time.
  window=$(await_shown --all --pid "$program_pid" --name '^Anim\.IDX Information\.\.\.$') ||
    fail "the window did not appear at $dpi DPI: $(cat "$work/program.log")"
  # The X window holds the client area and the frame Wine draws around it:
  # 3 pixels a side and the caption, at most a fifth of the client's height.
  eval "$(xdotool getwindowgeometry --shell "$window")"
  client_width=$((254 * dpi / 96)) client_height=$((290 * dpi / 96))
  [ "$WIDTH" -eq $((client_width + 6)) ] && [ "$HEIGHT" -gt "$client_height" ] &&
    [ "$HEIGHT" -lt $((client_height + client_height / 5)) ] ||
    fail "at $dpi DPI the window is $WIDTH x $HEIGHT, for a client area of $client_width x $client_height"
  xdotool windowfocus --sync "$window"
  # The focus starts on the log: Tab to the path, past "...", past "&Process".
  await focus_is 'Log|' || fail "at $dpi DPI the focus starts on: $(probe focus)"
  xdotool key Tab
  xdotool type --delay 10 "$windows_path"
  xdotool key Tab Tab Tab
  xdotool type --delay 10 "c8"
  xdotool key Tab
  xdotool type --delay 10 "C9"
  case $dpi in
    96) shot=$screenshot ;;
    192) shot=${screenshot%.png}-192dpi.png ;;
    *) shot= ;;
  esac
  [ -z "$shot" ] || note_log "$window"
  xdotool key alt+p

  await cmp -s "$index" "$work/$dpi/expected" || fail "at $dpi DPI the index file does not hold the copied block"
  [ -z "$shot" ] || screenshot_logged "$window" "$shot"
  echo "PASS: at $dpi DPI the window is $WIDTH x $HEIGHT and the keyboard-driven copy changed exactly bytes 264780-265559"

  names=$(probe names | LC_ALL=C sort | paste -sd,) || fail "at $dpi DPI the probe could not read the fields' names"
  [ "$names" = "...,File,Log,N. CID,O. CID,Process" ] || fail "at $dpi DPI the fields are named: $names"

  # The focus is still on the new ID. Tab round to "...", then Down, Down:
  # Process, then the old ID, never a group box or a label.
  xdotool key Tab Tab Tab
  await focus_is '...|...' || fail "at $dpi DPI Tab did not reach \"...\": $(probe focus)"
  xdotool key Down
  await focus_is 'Process|&Process' || fail "at $dpi DPI Down on \"...\" went to: $(probe focus)"
  xdotool key Down
  await focus_is 'O. CID|c8' || fail "at $dpi DPI Down on Process went to: $(probe focus)"

  # A close from the taskbar or to the form waits for the box that is up:
  # the notice of an invalid ID, then the file dialog.
  xdotool type --delay 10 "zz"
  await focus_is 'O. CID|zz' || fail "at $dpi DPI typed keys went to: $(probe focus)"
  xdotool key alt+p
  await boxes_up 1 || fail "at $dpi DPI no notice box came up"
  closes_wait "the notice box"
  xdotool key Return
  await boxes_up 0 || fail "at $dpi DPI Enter did not close the notice box"
  await focus_is 'O. CID|zz' || fail "at $dpi DPI after the box the focus is on: $(probe focus)"
  xdotool key shift+Tab shift+Tab space
  await boxes_up 1 || fail "at $dpi DPI no file dialog came up"
  closes_wait "the file dialog"
  xdotool key Escape
  await boxes_up 0 || fail "at $dpi DPI Escape did not close the file dialog"
  await focus_is '...|...' || fail "at $dpi DPI after the file dialog the focus is on: $(probe focus)"
  xdotool key Down
  await focus_is 'Process|&Process' || fail "at $dpi DPI Down on \"...\" went to: $(probe focus)"
  xdotool key Down
  await focus_is 'O. CID|zz' || fail "at $dpi DPI Down on Process went to: $(probe focus)"

  # Minimised and restored from the taskbar entry, the form is active again
  # with the focus on the field that had it, not on the hidden window, and
  # typed keys reach that field: they replace its text, which Down selected.
  probe SC_MINIMIZE
  await minimised || fail "at $dpi DPI the program did not minimise"
  probe SC_RESTORE
  await focus_is 'O. CID|zz' || fail "at $dpi DPI after a restore the focus is on: $(probe focus)"
  # Typed keys go to the window with the X server's focus, which Wine moves
  # to the form only once it has the form's window shown again, after the
  # restore gave the field the focus: until then it is on the taskbar
  # entry's window.
  await x_focus_is "$window" || fail "at $dpi DPI after a restore the X server's focus is on: $(xdotool getwindowfocus)"
  xdotool type --delay 10 "9"
  await focus_is 'O. CID|9' || fail "at $dpi DPI after a restore typed keys went to: $(probe focus)"
  echo "PASS: at $dpi DPI the fields have their names, the arrows skip what takes no focus, closes wait for the notice box and the file dialog, a restore gives the focus back"

  # Closed as taskkill closes it, now that no box is up.
  probe WM_CLOSE
  wait "$program_pid" 2>/dev/null || true
done
echo "PASS: screenshots in $screenshot and ${screenshot%.png}-192dpi.png"
