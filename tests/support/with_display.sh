#!/usr/bin/env bash
# Runs a command inside its own Xvfb display with the openbox window manager and a
# private D-Bus session bus, then tears all of it down. Used by the tests that drive
# real windows: with_display.sh COMMAND [ARGS...]
set -u
work=$(mktemp -d /tmp/kru-display.XXXXXX)
# Xvfb picks a free display number itself and reports it, so that runs started at the
# same moment never share a display.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
display=
for _ in $(seq 400); do
  display=$(head -n1 "$work/display" 2>/dev/null)
  [ -n "$display" ] && break
  kill -0 $xvfb_pid 2>/dev/null || break
  sleep 0.05
done
if [ -z "$display" ]; then
  echo "with_display.sh: Xvfb did not start" >&2
  kill $xvfb_pid 2>/dev/null
  rm -rf "$work"
  exit 1
fi
export DISPLAY=":$display"
export GDK_BACKEND=x11
export NO_AT_BRIDGE=1
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The display must answer before anything connects to it.
for _ in $(seq 400); do
  xprop -root -len 0 _NET_SUPPORTED >/dev/null 2>&1 && break
  sleep 0.05
done
eval "$(dbus-launch --sh-syntax 2>/dev/null)" || true
# Start the window manager, again if it did not come up, and wait until it manages.
wm_pid=
for attempt in 1 2 3; do
  openbox >/dev/null 2>&1 &
  wm_pid=$!
  for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break 2
    kill -0 $wm_pid 2>/dev/null || break
    sleep 0.05
  done
  kill $wm_pid 2>/dev/null
  wait $wm_pid 2>/dev/null
  sleep 0.2
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" ||
  echo "with_display.sh: the window manager did not start" >&2
"$@"
status=$?
kill $wm_pid 2>/dev/null
[ -n "${DBUS_SESSION_BUS_PID:-}" ] && kill "$DBUS_SESSION_BUS_PID" 2>/dev/null
kill $xvfb_pid 2>/dev/null
wait $xvfb_pid 2>/dev/null
rm -rf "$work"
exit $status
