#!/usr/bin/env bash
# Cross-builds the Windows build (cmake/windows) in BUILD and runs its core tests under 64-bit
# Wine, in a prefix of its own (BUILD/wine-prefix, made by the first run), with no display.
# The Wine server of that prefix is ended afterwards. Exit code 77 (skipped) when the mingw-w64
# compiler or 64-bit Wine is missing.
#   run_core_tests.sh <source root> <build folder> [test name filter]
set -uo pipefail
root=$1
build=$2
filter=${3:-}

source "${0%/*}/wine_env.sh"
"$wine" "$build/bin/kru_win32_core_tests.exe" $filter
