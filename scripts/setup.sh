#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need; with --bench also
# those only benchmarks use (scripts/bench.sh asks for them, make test does not).
# As root it installs what is missing; otherwise it prints the one command to run.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang-format
  libgtk-3-dev libwebkit2gtk-4.1-dev zlib1g-dev
  nlohmann-json3-dev libglib2.0-dev libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth openbox xdotool x11-utils imagemagick zip unzip
  gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  libgstreamer1.0-dev
  libsqlite3-dev sqlite3
  shared-mime-info media-types pkexec dbus-x11 at-spi2-core python3-dbusmock libglib2.0-bin
  libx11-dev
  fonts-dejavu-core locales
  trayer
  g++-mingw-w64-x86-64 libz-mingw-w64-dev icoutils
  wine wine64
  clang libclang-rt-14-dev
  desktop-file-utils dpkg-dev
)
# bench/bridge's Qt WebEngine + QWebChannel baseline.
bench_packages=(python3-pyqt5 python3-pyqt5.qtwebengine python3-pyqt5.qtwebchannel)
case "${1:-}" in
  --bench) packages+=("${bench_packages[@]}") ;;
  "") ;;
  *) echo "usage: scripts/setup.sh [--bench]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
else
  echo "Missing packages. Run:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
