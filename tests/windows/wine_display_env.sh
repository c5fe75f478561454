# Sourced by the scripts that run Windows programs whose windows a person would see, with
# `root` and `build` set: runs the script again on an X display of its own with a window
# manager (with_display.sh), then prepares Wine as wine_env.sh does, for that display, and
# skips (77) without xdotool.
if [ -z "${KRU_WINE_ON_DISPLAY:-}" ]; then
  export KRU_WINE_ON_DISPLAY=1
  exec "$root/tests/support/with_display.sh" "$0" "$@"
fi
display=$DISPLAY
# shellcheck source=tests/windows/wine_env.sh
source "${BASH_SOURCE[0]%/*}/wine_env.sh"
export DISPLAY=$display
command -v xdotool >/dev/null || skip "no xdotool"
# A server left from making the prefix has its desktop without a display: none of its windows
# would show. A new one starts with this display.
"$wineserver" -k 2>/dev/null
"$wineserver" -w 2>/dev/null
