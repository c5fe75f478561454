#!/usr/bin/env bash
# Runs the shell's suite (tests/windows/shell) under 64-bit Wine with windows that show: on
# an X display of its own (Xvfb on a free display number), xdotool clicking for the person.
# Skips (77) without Xvfb, as wine_env.sh does without mingw-w64 or Wine.
#   run_shell_suite.sh <source root> <build folder> [gtest filter]
set -uo pipefail
root=$1
build=$2
filter=${3:-}
command -v Xvfb >/dev/null || {
  echo "SKIPPED: no Xvfb (scripts/setup.sh installs it)" >&2
  exit 77
}
# shellcheck source=tests/windows/wine_env.sh
source "${0%/*}/../wine_env.sh"

number_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number_file" 2>/dev/null &
xvfb=$!
# Wine's programs go before their display does.
trap '"$wineserver" -k 2>/dev/null; "$wineserver" -w 2>/dev/null; kill "$xvfb" 2>/dev/null; rm -f "$number_file"' EXIT
for _ in $(seq 100); do
  [ -s "$number_file" ] && break
  sleep 0.1
done
[ -s "$number_file" ] || {
  echo "Xvfb did not start" >&2
  exit 1
}
DISPLAY=:$(head -n1 "$number_file")
export DISPLAY
KRU_XDOTOOL=$(command -v xdotool || true)
export KRU_XDOTOOL
"$wine" "$build/bin/shell_tests.exe" --gtest_brief=1 ${filter:+--gtest_filter="$filter"}
