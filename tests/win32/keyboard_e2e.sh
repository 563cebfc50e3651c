#!/usr/bin/env bash
# Starts the real Windows program under Wine on an X server at 96, 144 and 192
# DPI and drives it by keyboard alone, as a user would: Tab through the
# fields, type the path and both IDs, Alt+P. Then checks the window's size and
# the index file's bytes, and saves a screenshot at 96 and at 192 DPI.
# Wine's server must be running in WINEPREFIX, started with wineboot on this
# DISPLAY (scripts/windows does both); without a DISPLAY it starts Xvfb.
# Usage: keyboard_e2e.sh PROGRAM.exe SCREENSHOT WRITE_STANDARD_INDEX.exe
set -euo pipefail
program=$1 screenshot=$2 fixture=$3

for tool in wine winepath Xvfb xdotool import cmp; do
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
  window=$(timeout 30 xdotool search --sync --name '^Anim\.IDX Information\.\.\.$' | head -n1) ||
    fail "the window did not appear at $dpi DPI: $(cat "$work/program.log")"
  # The X window holds the client area and the frame Wine draws around it:
  # 3 pixels a side and the caption, at most a fifth of the client's height.
  eval "$(xdotool getwindowgeometry --shell "$window")"
  client_width=$((254 * dpi / 96)) client_height=$((290 * dpi / 96))
  [ "$WIDTH" -eq $((client_width + 6)) ] && [ "$HEIGHT" -gt "$client_height" ] &&
    [ "$HEIGHT" -lt $((client_height + client_height / 5)) ] ||
    fail "at $dpi DPI the window is $WIDTH x $HEIGHT, for a client area of $client_width x $client_height"
  xdotool windowfocus --sync "$window"
  sleep 0.5

  # The focus starts on the log: Tab to the path, past "...", past "&Process".
  xdotool key Tab
  xdotool type --delay 10 "$windows_path"
  xdotool key Tab Tab Tab
  xdotool type --delay 10 "c8"
  xdotool key Tab
  xdotool type --delay 10 "C9"
  xdotool key alt+p

  await cmp -s "$index" "$work/$dpi/expected" || fail "at $dpi DPI the index file does not hold the copied block"
  sleep 0.5
  case $dpi in
    96) import -window "$window" "$screenshot" ;;
    192) import -window "$window" "${screenshot%.png}-192dpi.png" ;;
  esac
  xdotool key --window "$window" alt+F4 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  echo "PASS: at $dpi DPI the window is $WIDTH x $HEIGHT and the keyboard-driven copy changed exactly bytes 264780-265559"
done
echo "PASS: screenshots in $screenshot and ${screenshot%.png}-192dpi.png"
