#!/usr/bin/env bash
# The Wine session a cross-built test runs in: an X server of its own, Wine's
# server kept running in the build's private prefix, wineboot run once on that
# display, Wine's fonts linked into the prefix, and a Wine desktop as large as
# the X screen that every window of the session is shown on.
#   wine-session.sh BUILD_DIR start          starts it, unless it is up
#   wine-session.sh BUILD_DIR stop           stops it and every Wine process of the prefix
#   wine-session.sh BUILD_DIR exec CMD...    runs CMD in it (WINEPREFIX, DISPLAY), starting it first if need be
# Its processes are started in a session of their own with their output in
# files: Wine's helpers outlive whoever starts them, and would otherwise hold
# the output of the test that started them open. The tests' fixture starts and
# stops it; test discovery, which runs before any test, may start it first.
set -euo pipefail
# Wine takes only an absolute prefix.
build=$(realpath -m -- "$1") command=$2
shift 2

export WINEPREFIX="$build/wine" WINEDEBUG=-all
state="$build/wine-session"
mkdir -p "$state" "$WINEPREFIX"

running() {
  [ -s "$state/xvfb.pid" ] && [ -s "$state/display" ] && kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null &&
    [ -S "/tmp/.X11-unix/X$(cat "$state/display")" ] && [ -e "$state/booted" ]
}

start() {
  running && return 0
  stop
  # Large enough for the window at 192 DPI where the form's place puts it.
  # Not reset when its last client leaves, which refuses whoever connects
  # meanwhile: until Wine's desktop is up, clients come and go. Without
  # auto-repeat, which repeats a key the tests press and release at once
  # where a busy machine delays the release.
  local screen=1920x1200
  setsid Xvfb -displayfd 3 -screen 0 ${screen}x24 -nolisten tcp -noreset -r 3>"$state/display" </dev/null \
    >"$state/xvfb.log" 2>&1 9>&- &
  echo $! >"$state/xvfb.pid"
  for _ in $(seq 200); do [ -s "$state/display" ] && break; sleep 0.1; done
  [ -s "$state/display" ] || { echo "wine-session: Xvfb did not start: $(cat "$state/xvfb.log")" >&2; return 1; }
  export DISPLAY=":$(head -n1 "$state/display")"
  # Wine's desktop process binds to the display wineboot finds, so every
  # window of the session is on this one.
  setsid -w wineserver -p </dev/null >"$state/wineserver.log" 2>&1 9>&-
  setsid -w wine wineboot </dev/null >"$state/wineboot.log" 2>&1 9>&- ||
    { echo "wine-session: wineboot failed: $(cat "$state/wineboot.log")" >&2; return 1; }
  # Wine's own fonts ("MS Sans Serif" and the others a Windows form is drawn
  # with), so that what the tests measure and the screenshots show is what
  # Windows draws. This Wine does not load them from fonts-wine's folder,
  # only from the prefix's own.
  ln -sf /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
  # Every window of the session is shown on a Wine desktop as large as the
  # screen, where Wine, not the X server, keeps which window is active, as
  # Windows does. Without it, on an X server with no window manager, Wine
  # waits up to 2 s for one at every window it hides; and with its windows
  # left unmanaged, X focus events that come late take the activation away.
  # Its windows are still X windows named by their captions, for xdotool.
  printf '%s\n' 'REGEDIT4' '' '[HKEY_CURRENT_USER\Software\Wine\Explorer]' '"Desktop"="tests"' '' \
    '[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]' "\"tests\"=\"$screen\"" >"$state/desktop.reg"
  setsid -w wine reg import "$(winepath -w "$state/desktop.reg" 9>&-)" </dev/null >"$state/desktop.log" 2>&1 9>&- ||
    { echo "wine-session: could not set the desktop: $(cat "$state/desktop.log")" >&2; return 1; }
  touch "$state/booted"
}

stop() {
  rm -f "$state/booted"
  wineserver -k 2>/dev/null && wineserver -w 2>/dev/null || true
  if [ -s "$state/xvfb.pid" ]; then
    local pid
    pid=$(cat "$state/xvfb.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  fi
  rm -f "$state/xvfb.pid" "$state/display"
}

# One caller at a time starts or stops it; no process of the session keeps
# the lock's descriptor.
exec 9>"$state/lock"
case $command in
  start) flock 9; start ;;
  stop) flock 9; stop ;;
  exec)
    flock 9
    start
    flock -u 9
    exec 9>&-
    DISPLAY=":$(head -n1 "$state/display")" exec "$@"
    ;;
  *) echo "usage: wine-session.sh BUILD_DIR start|stop|exec COMMAND..." >&2; exit 2 ;;
esac
