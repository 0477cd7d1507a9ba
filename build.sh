#!/bin/sh
# Builds tutor and either starts the bundled tutorial or runs every test.
#
#   ./build.sh play    build, then start the tutorial in this terminal
#   ./build.sh test    build, then run every test
#
# BUILD_DIR (default build) and CMAKE_ARGS choose the build; missing Debian
# packages are installed when run as root, and named otherwise.
set -eu

cd "$(dirname "$0")"
what=${1:-}
case "$what" in
  play) packages="cmake g++ make pkg-config libncurses-dev" ;;
  test) packages="cmake g++ make pkg-config libncurses-dev libvterm-dev libgtest-dev" ;;
  *) echo "usage: ./build.sh play|test" >&2; exit 2 ;;
esac
if [ -n "${EXTRA_PACKAGES:-}" ]; then packages="$packages $EXTRA_PACKAGES"; fi

missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  if [ "$(id -u)" = 0 ]; then
    echo "Installing:$missing"
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y $missing
  else
    echo "Missing Debian packages:$missing" >&2
    echo "Install them with: sudo apt-get install$missing" >&2
    exit 1
  fi
fi

build=${BUILD_DIR:-build}
jobs=$(nproc 2>/dev/null || echo 2)
# shellcheck disable=SC2086
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j "$jobs"

if [ "$what" = play ]; then
  cd "$build/tutorial"
  exec ../tutor
fi
ctest --test-dir "$build" --output-on-failure -j "$jobs"
