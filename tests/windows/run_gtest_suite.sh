#!/usr/bin/env bash
# Runs one GoogleTest suite of the Windows build (tests/windows/gtest) under 64-bit Wine, as
# run_core_tests.sh runs the core tests. Tests listed after the suite are left out: those that
# need what the Windows build lacks (the Linux zip tools, /proc, symbolic links).
#   run_gtest_suite.sh <source root> <build folder> <suite> [test left out]...
set -uo pipefail
root=$1
build=$2
suite=$3
shift 3
source "${0%/*}/wine_env.sh"
left_out=$(
  IFS=:
  echo "$*"
)
if [ "$suite" != ui ]; then
  "$wine" "$build/bin/${suite}_tests.exe" --gtest_brief=1 ${left_out:+--gtest_filter="-$left_out"}
  exit
fi
# The window layer's suite shows windows: on a display of its own, with a window manager.
# A Wine server still running from the prefix's making would keep its desktop without one.
"$wineserver" -k 2>/dev/null
"$wineserver" -w 2>/dev/null
on_display=("$root/tests/support/with_display.sh")
# Wine hands the window manager a window's changes while it is still mapping the window, and
# under load the window manager now and then loses one; a test that failed so runs once more,
# in a process of its own, and that run decides.
output=$("${on_display[@]}" "$wine" "$build/bin/${suite}_tests.exe" --gtest_brief=1 2>&1)
status=$?
echo "$output"
[ $status = 0 ] && exit 0
failed=$(sed -n 's/^\[  FAILED  \] \([A-Za-z0-9_/.]*\).*([0-9]* ms)$/\1/p' <<<"$output" | sort -u |
  tr '\n' ':')
[ -n "$failed" ] || exit $status
echo "Running again: ${failed%:}"
"${on_display[@]}" "$wine" "$build/bin/${suite}_tests.exe" --gtest_brief=1 --gtest_filter="${failed%:}"
