#!/usr/bin/env bash
# Runs a command inside its own Xvfb display with the openbox window manager and a
# private D-Bus session bus, then tears all of it down. Used by the tests that drive
# real windows: with_display.sh COMMAND [ARGS...]
set -u
for n in $(seq 90 250); do
  [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ] || { display=$n; break; }
done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -e /tmp/.X11-unix/X$display ] && break; sleep 0.05; done
export DISPLAY=":$display"
export GDK_BACKEND=x11
export NO_AT_BRIDGE=1
export XDG_RUNTIME_DIR=$(mktemp -d /tmp/kru-rt.XXXXXX)
chmod 700 "$XDG_RUNTIME_DIR"
eval "$(dbus-launch --sh-syntax 2>/dev/null)" || true
openbox >/dev/null 2>&1 &
wm_pid=$!
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.05; done
"$@"
status=$?
kill $wm_pid 2>/dev/null
[ -n "${DBUS_SESSION_BUS_PID:-}" ] && kill "$DBUS_SESSION_BUS_PID" 2>/dev/null
kill $xvfb_pid 2>/dev/null
wait $xvfb_pid 2>/dev/null
rm -rf "$XDG_RUNTIME_DIR"
exit $status
