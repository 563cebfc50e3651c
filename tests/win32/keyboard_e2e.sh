#!/usr/bin/env bash
# Starts the real Windows program under Wine on an X server and drives it by
# keyboard alone, as a user would: Tab through the fields, type the path and
# both IDs, Alt+P. Then checks the index file's bytes and saves a screenshot.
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

# The tests' standard index file, in which ID 201 (C9) is free, and what
# copying C8 to C9 makes of it.
index="$work/my index/anim.idx"
mkdir -p "$(dirname "$index")"
wine "$fixture" "$(winepath -w "$index")" "$(winepath -w "$work/expected")" </dev/null ||
  fail "could not write the index file"
windows_path=$(winepath -w "$index")

wine "$program" >"$work/program.log" 2>&1 </dev/null &
pids+=($!)
window=$(timeout 30 xdotool search --sync --name '^Anim\.IDX Information\.\.\.$' | head -n1) ||
  fail "the window did not appear: $(cat "$work/program.log")"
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

await cmp -s "$index" "$work/expected" || fail "the index file does not hold the copied block"
sleep 0.5
import -window "$window" "$screenshot"
xdotool key --window "$window" alt+F4 2>/dev/null || true
echo "PASS: the keyboard-driven copy changed exactly bytes 264780-265559; screenshot in $screenshot"
