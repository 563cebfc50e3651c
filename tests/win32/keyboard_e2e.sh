#!/usr/bin/env bash
# Starts the real Windows program under Wine on an X server and drives it by
# keyboard alone, as a user would: Tab through the fields, type the path and
# both IDs, Alt+P. Then checks the index file's bytes and saves a screenshot.
# Wine's server must be running in WINEPREFIX, started with wineboot on this
# DISPLAY (scripts/windows does both); without a DISPLAY it starts Xvfb.
# Usage: keyboard_e2e.sh PROGRAM.exe SCREENSHOT
set -euo pipefail
program=$1 screenshot=$2

for tool in wine winepath Xvfb xdotool import cmp dd; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/test installs it)" >&2; exit 1; }
done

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

if [ -z "${DISPLAY:-}" ]; then
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  await test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(head -n1 "$work/display")"
fi

# ID 201 (C9) is free; the rest is noise.
index="$work/my index/anim.idx"
mkdir -p "$(dirname "$index")"
head -c 265560 /dev/urandom >"$index"
printf '\377\377\377\377' | dd of="$index" bs=1 seek=264780 conv=notrunc status=none
cp "$index" "$work/expected"
dd if="$index" of="$work/expected" bs=1 skip=264000 seek=264780 count=780 conv=notrunc status=none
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
