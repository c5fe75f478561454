#!/usr/bin/env bash
# Packs examples/ and runs it. Without a display it runs under Xvfb and saves a screenshot.
set -euo pipefail
build_dir=${1:-build}
echo "The example application cannot run yet: the browser engine layer is not built." >&2
exit 1
