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
"$wine" "$build/bin/${suite}_tests.exe" --gtest_brief=1 ${left_out:+--gtest_filter="-$left_out"}
