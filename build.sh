#!/bin/sh
# Builds tutor and either starts the bundled tutorial or runs every test.
#
#   ./build.sh play    build what playing needs, then start the tutorial in this terminal
#   ./build.sh build   the same build, without starting the tutorial
#   ./build.sh test    build everything, the tests too, then run every test
#   ./build.sh web     build the tutorial as a web page into build-web/site (src/web/build-web.sh)
#   ./build.sh web-test  build the web page and run its tests in a headless browser
#
# BUILD_DIR (default build) and CMAKE_ARGS choose the build, EXTRA_PACKAGES
# names more Debian packages to install. Missing Debian packages are installed
# when run as root, and named otherwise.
set -eu

cd "$(dirname "$0")"
what=${1:-}
play_packages="cmake g++ make pkg-config libncurses-dev"
case "$what" in
  play|build) packages=$play_packages; tests=OFF ;;
  test) packages="$play_packages libvterm-dev libgtest-dev cups-daemon cups-client ncurses-term"; tests=ON ;;
  web|web-test)
    # The packed tutorial is made by a native tutor-pack; node and npm
    # already on the PATH are used as they are.
    packages=$play_packages
    command -v emcc >/dev/null 2>&1 || packages="$packages emscripten"
    command -v npm >/dev/null 2>&1 || packages="$packages npm"
    if [ "$what" = web-test ]; then
      packages="$packages libvterm-dev libgtest-dev cups-daemon"
      command -v chromium >/dev/null 2>&1 || packages="$packages chromium"
    fi
    ;;
  *) echo "usage: ./build.sh play|build|test|web|web-test" >&2; exit 2 ;;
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
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive apt-get install -y $missing
  else
    echo "Missing Debian packages:$missing" >&2
    echo "Install them with: sudo apt-get install$missing" >&2
    exit 1
  fi
fi

case "$what" in web|web-test) exec src/web/build-web.sh "$what" ;; esac

build=${BUILD_DIR:-build}
jobs=$(nproc 2>/dev/null || echo 2)
# shellcheck disable=SC2086
if ! cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUTOR_TESTS=$tests ${CMAKE_ARGS:-}; then
  echo "build.sh: CMake could not configure the build in $build; its messages are above." >&2
  exit 1
fi
cmake --build "$build" -j "$jobs"

case "$what" in
  play) cd "$build/tutorial" && exec ../tutor ;;
  test) ctest --test-dir "$build" --output-on-failure -j "$jobs" ;;
esac
