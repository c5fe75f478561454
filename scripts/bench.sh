#!/usr/bin/env bash
# Runs every benchmark program of a build: scripts/bench.sh BUILD_DIR
set -euo pipefail
build_dir="${1:-build}"
shopt -s nullglob
benches=("$build_dir"/bin/bench_*)
if [ ${#benches[@]} -eq 0 ]; then
  echo "No benchmark programs in $build_dir/bin (build first)." >&2
  exit 1
fi
failed=0
for bench in "${benches[@]}"; do
  [ -x "$bench" ] && [ -f "$bench" ] || continue
  echo "=== $(basename "$bench")"
  "$bench" || { echo "$(basename "$bench") failed" >&2; failed=1; }
done
exit $failed
