# Sourced by the scripts that run the Windows build's test programs under Wine, with `root`
# and `build` set: skips (exit code 77) when the mingw-w64 compiler or 64-bit Wine is missing,
# cross-builds cmake/windows in `build`, and prepares the prefix of its own (build/wine-prefix,
# made by the first run) with no display; `wine` is then the program to run them with, and the
# prefix's Wine server is ended when the script ends. The ctest tests that use the prefix hold
# the resource lock kru_wine_prefix, so that no one ends the server under another.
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
