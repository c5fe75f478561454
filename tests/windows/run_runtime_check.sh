#!/usr/bin/env bash
# KestruneRuntime.exe under 64-bit Wine, as a person meets it on a computer without the
# browser engine (Wine has none): an application packed by `kestrune pack` starts, asks in the
# user's language whether to install the engine, and when the user declines says that it
# cannot go on, then ends. In English and in French, on a display of its own
# (with_display.sh), keys typed with xdotool.
#   run_runtime_check.sh <source root> <windows build folder> <kestrune>
set -uo pipefail
root=$1
build=$2
kestrune=$3
if [ -z "${KRU_RUNTIME_CHECK_DISPLAY:-}" ]; then
  export KRU_RUNTIME_CHECK_DISPLAY=1
  exec "$root/tests/support/with_display.sh" "$0" "$@"
fi
display=$DISPLAY
source "${0%/*}/wine_env.sh"
export DISPLAY=$display
command -v xdotool >/dev/null || skip "no xdotool"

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
[ $failed = 0 ] && echo "The packed application asks for the engine in English and French"
exit $failed
