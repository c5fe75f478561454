#!/usr/bin/env bash
# Runs every benchmark program of a build, as listed by the build: scripts/bench.sh BUILD_DIR
set -euo pipefail
build_dir="${1:-build}"
list="$build_dir/bench/benchmarks.txt"
if [ ! -s "$list" ]; then
  echo "No benchmark list at $list (build first, with KRU_BUILD_BENCH=ON)." >&2
  exit 1
fi
# The packages only benchmarks use; without them those benchmarks say what they did not measure.
if [ -z "${KRU_BENCH_IN_DISPLAY:-}" ]; then
  here=$(cd "$(dirname "$0")/.." && pwd)
  "$here/scripts/setup.sh" --bench || echo "Benchmarks needing the packages above will skip them." >&2
fi
# Without a display every benchmark runs inside one display and session bus of its own, as
# the window tests do.
if [ -z "${DISPLAY:-}" ] && [ -z "${KRU_BENCH_IN_DISPLAY:-}" ]; then
  here=$(cd "$(dirname "$0")/.." && pwd)
  export KRU_BENCH_IN_DISPLAY=1
  exec bash "$here/tests/support/with_display.sh" "$here/scripts/bench.sh" "$build_dir"
fi
mapfile -t benches <"$list"
failed=0
for bench in "${benches[@]}"; do
  [ -n "$bench" ] || continue
  echo "=== $(basename "$bench")"
  "$bench" || { echo "$(basename "$bench") failed" >&2; failed=1; }
done
exit $failed
