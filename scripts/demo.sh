#!/usr/bin/env bash
# Packs examples/ and runs it. Without a display it runs under Xvfb and saves a screenshot.
#   scripts/demo.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(cd "${1:-build}" && pwd)
bin=$build_dir/bin
out=$build_dir/demo
mkdir -p "$out"

packed=$out/KestruneNotes
"$bin/kestrune" pack "$root/examples" -o "$packed" >/dev/null
echo "Packed examples/ into $packed"

run=("$packed")

if [ -n "${DISPLAY:-}" ]; then
  exec "${run[@]}"
fi

shot=$out/screenshot.png
rm -f "$shot"
capture() {
  "$@" >/dev/null 2>&1 &
  local app=$!
  # Wait for the window, then for the page to paint (its title changes once the
  # script has run: "Kestrune Notes (N)").
  local id=""
  for _ in $(seq 300); do
    id=$(xdotool search --name "Kestrune Notes \(" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && break
    sleep 0.1
  done
  sleep 3
  import -window root "$shot"
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  [ -n "$id" ]
}
export -f capture
export shot
if "$root/tests/support/with_display.sh" bash -c 'capture "$@"' capture "${run[@]}"; then
  echo "Screenshot: $shot"
else
  echo "The example application did not show its window; screenshot (if any): $shot" >&2
  exit 1
fi
