#!/usr/bin/env bash
# KestruneRuntime.exe under 64-bit Wine, as a person meets it, on a display of its own
# (with_display.sh), keys typed with xdotool. On a computer without the browser engine (Wine
# has none) an application packed by `kestrune pack` asks in the user's language whether to
# install the engine, and when the user declines says that it cannot go on, then ends (in
# English and in French). With our stand-in engine it shows its window: behind its password
# when it has one, and only once, a later start bringing the running window to the front.
#   run_runtime_check.sh <source root> <windows build folder> <kestrune>
set -uo pipefail
root=$1
build=$2
kestrune=$3
source "${0%/*}/wine_display_env.sh"

work=$(mktemp -d /tmp/kru-runtime-check.XXXXXX)
trap 'rm -rf "$work"; "$wineserver" -k 2>/dev/null; "$wineserver" -w 2>/dev/null' EXIT
failed=0
fail() {
  echo "FAILED: $*" >&2
  failed=1
}

mkdir -p "$work/project/app"
printf '[App]\nID=kru.wine.check.%s\nName=Wine Check\nDirName=app\n' "$$" >"$work/project/kru.ini"
echo '<!doctype html><title>Wine Check</title><p>Hello' >"$work/project/app/index.html"
# The runtime alone, without a loader DLL beside it to be packed with it.
mkdir -p "$work/bare"
cp "$build/bin/KestruneRuntime.exe" "$work/bare/"
"$kestrune" pack "$work/project" -o "$work/WineCheck.exe" \
  --runtime "$work/bare/KestruneRuntime.exe" >"$work/pack.log" 2>&1 || {
  cat "$work/pack.log" >&2
  exit 1
}

# French is built into a folder of this run's own, as the system may have no French locale.
mkdir -p "$work/locales"
localedef -i fr_FR -f UTF-8 "$work/locales/fr_FR.UTF-8" >/dev/null 2>&1 ||
  skip "localedef cannot build fr_FR.UTF-8"

# Waits for a window named exactly $1 and prints its id.
window_named() {
  for _ in $(seq 300); do
    local id
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
    [ -n "$id" ] && echo "$id" && return 0
    sleep 0.1
  done
  return 1
}

check_language() {
  local locale=$1 confirm=$2 error=$3
  # Wine takes the user's language when its server starts.
  "$wineserver" -k 2>/dev/null
  "$wineserver" -w 2>/dev/null
  LOCPATH=$work/locales LC_ALL=$locale LANG=$locale "$wine" "$work/WineCheck.exe" \
    >"$work/run.log" 2>&1 &
  local app=$!
  local id
  if id=$(window_named "$confirm"); then
    xdotool windowactivate --sync "$id" >/dev/null 2>&1
    xdotool key Escape # declines the installation
    if id=$(window_named "$error"); then
      xdotool windowactivate --sync "$id" >/dev/null 2>&1
      xdotool key Return
    else
      fail "$locale: no \"$error\" message after declining"
    fi
  else
    fail "$locale: no \"$confirm\" question: $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr '\n' '|')"
  fi
  for _ in $(seq 100); do
    kill -0 $app 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 $app 2>/dev/null; then
    fail "$locale: the application did not end"
    kill $app 2>/dev/null
  fi
  wait $app 2>/dev/null
}

check_language C.UTF-8 "Confirm" "Error"
check_language fr_FR.UTF-8 "Confirmer" "Erreur"

# With an engine (our stand-in loader, tests/windows/engine/fake_loader) the application
# shows its window; a password keeps it until it is typed; a later start brings the running
# window to the front and ends.
"$wineserver" -k 2>/dev/null
"$wineserver" -w 2>/dev/null
pack_with_engine() { # name, extra kru.ini lines
  mkdir -p "$work/$1/app"
  printf '[App]\nID=kru.wine.%s.%s\nName=Wine %s\nDirName=app\n%b' "$1" "$$" "$1" "$2" \
    >"$work/$1/kru.ini"
  echo '<!doctype html><title>Wine</title><p>Hello' >"$work/$1/app/index.html"
  "$kestrune" pack "$work/$1" -o "$work/$1.exe" --runtime "$build/bin/KestruneRuntime.exe" \
    --loader "$build/bin/WebView2LoaderWin64.dll" >>"$work/pack.log" 2>&1 ||
    fail "cannot pack $1: $(cat "$work/pack.log")"
}
# The visible windows named $1, with their sizes: "id width height" per line.
windows_named() {
  local id
  for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)"
    echo "$id ${WIDTH:-0} ${HEIGHT:-0}"
  done
}
# Waits for a visible window named $1 whose width passes the awk test $2 and prints its id.
window_sized() {
  for _ in $(seq 300); do
    local line
    line=$(windows_named "$1" | awk "\$2 $2 { print \$1; exit }")
    [ -n "$line" ] && echo "$line" && return 0
    sleep 0.1
  done
  return 1
}
# The main window (at least 500 pixels wide) and the password form (smaller) named $1.
main_window() { window_sized "$1" ">= 500"; }
password_form() { window_sized "$1" "< 500"; }
ended_within() { # pid, tenths of a second
  for _ in $(seq "$2"); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

pack_with_engine Password 'Password=s3cret\n'
"$wine" "$work/Password.exe" >"$work/password.log" 2>&1 &
app=$!
if form=$(password_form "Wine Password"); then
  sleep 1 # until the form has the focus it gives its entry
  xdotool windowactivate --sync "$form" >/dev/null 2>&1
  xdotool type --delay 50 wrong
  sleep 2
  main_window "Wine Password" >/dev/null 2>&1 && fail "a wrong password opened the window"
  xdotool key --delay 50 BackSpace BackSpace BackSpace BackSpace BackSpace
  xdotool type --delay 50 s3cret
  main_window "Wine Password" >/dev/null || fail "the right password did not open the window"
else
  fail "no password form: $(xdotool search --onlyvisible --name . getwindowname %@ | tr '\n' '|')"
fi
kill $app 2>/dev/null
wait $app 2>/dev/null
# Closing the form refuses: the application ends without its window.
"$wine" "$work/Password.exe" >>"$work/password.log" 2>&1 &
app=$!
if form=$(password_form "Wine Password"); then
  sleep 1
  xdotool windowactivate --sync "$form" >/dev/null 2>&1
  xdotool key alt+F4 # the window manager's close
  ended_within $app 100 || fail "closing the password form did not end the application"
else
  fail "no password form the second time"
fi
kill $app 2>/dev/null
wait $app 2>/dev/null

pack_with_engine Single ''
"$wine" "$work/Single.exe" >"$work/single.log" 2>&1 &
app=$!
if first=$(main_window "Wine Single"); then
  xdotool windowminimize --sync "$first" >/dev/null 2>&1
  "$wine" "$work/Single.exe" >"$work/second.log" 2>&1 &
  second=$!
  ended_within $second 200 || fail "a second start did not end"
  grep -q "already running; its window was brought to the front" "$work/second.log" ||
    fail "the second start did not say why it ended: $(cat "$work/second.log")"
  for _ in $(seq 100); do
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$first" ] && break
    sleep 0.1
  done
  [ "$(xdotool getactivewindow 2>/dev/null)" = "$first" ] ||
    fail "the running window did not come to the front"
else
  fail "no main window with the engine: $(xdotool search --onlyvisible --name . getwindowname %@ | tr '\n' '|')"
fi
kill $app 2>/dev/null
wait $app 2>/dev/null

[ $failed = 0 ] &&
  echo "The packed application asks for the engine in English and French, shows its window" \
    "with one, behind its password, and once"
exit $failed
