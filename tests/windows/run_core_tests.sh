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

skip() {
  echo "SKIPPED: $* (scripts/setup.sh installs it)" >&2
  exit 77
}
command -v x86_64-w64-mingw32-g++-posix >/dev/null ||
  command -v x86_64-w64-mingw32-g++ >/dev/null || skip "no mingw-w64 C++ compiler"
wine=
for candidate in /usr/lib/wine/wine64 "$(command -v wine64)"; do
  [ -n "$candidate" ] && [ -x "$candidate" ] && wine=$candidate && break
done
[ -n "$wine" ] || skip "no 64-bit Wine (wine64)"
wineserver=
for candidate in "$(command -v wineserver)" /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver; do
  [ -n "$candidate" ] && [ -x "$candidate" ] && wineserver=$candidate && break
done
[ -n "$wineserver" ] || skip "no wineserver"

if [ ! -f "$build/CMakeCache.txt" ]; then
  launchers=()
  if command -v ccache >/dev/null; then
    launchers=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  cmake -S "$root/cmake/windows" -B "$build" "${generator[@]}" \
    --toolchain "$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "${launchers[@]}" >/dev/null || exit 1
fi
cmake --build "$build" -j 2 >/dev/null || {
  cmake --build "$build" -j 1 # again, to show the errors
  exit 1
}

export WINEPREFIX=$build/wine-prefix WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko, whose installers would ask on a display, and no menu builder, which would
# write desktop entries and MIME types into the user's home.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
trap '"$wineserver" -k 2>/dev/null; "$wineserver" -w 2>/dev/null' EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Making the Wine prefix $WINEPREFIX (once)" >&2
  "$wine" wineboot -i >/dev/null 2>&1 || exit 1
fi
"$wine" "$build/bin/kru_win32_core_tests.exe" $filter
