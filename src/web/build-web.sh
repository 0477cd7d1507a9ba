#!/bin/sh
# Builds the tutorial as a static web page into build-web/site, and with web-test runs its tests.
#
#   src/web/build-web.sh web       the site: the program compiled with emscripten, the page,
#                                  the terminal emulator (npm) and the packed tutorial
#   src/web/build-web.sh web-test  the site, then its tests in headless Chromium (ctest -L web)
#
# Called by ./build.sh, once it has the Debian packages this needs. WEB_DIR (default build-web) is where it builds; BUILD_DIR
# (default build) is the native build whose tests web-test runs.
set -eu

cd "$(dirname "$0")/../.."
what=$1
web=${WEB_DIR:-build-web}
jobs=$(nproc 2>/dev/null || echo 2)

site="$PWD/$web/site"
# Debian's emscripten runs its JavaScript tools with the node on the PATH and
# Debian's node modules (acorn), which a node from elsewhere does not look in.
NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
export NODE_PATH
cmake -S . -B "$web/native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUTOR_TESTS=OFF >/dev/null
cmake --build "$web/native" --target tutorial -j "$jobs"

mkdir -p "$web/npm"
cp src/web/package.json "$web/npm/package.json"
(cd "$web/npm" && npm install --no-audit --no-fund --no-save --loglevel=error)

# Built for speed (-O3), not size: a key's handling and drawing are on the
# way from the key to the screen, and the site stays well within its size.
emcmake cmake -S . -B "$web/wasm" -DCMAKE_BUILD_TYPE=Release -DTUTOR_TESTS=OFF \
  -DTUTOR_WEB_SITE="$site" >/dev/null
cmake --build "$web/wasm" -j "$jobs"

cp "$web/npm/node_modules/@xterm/xterm/lib/xterm.js" "$web/npm/node_modules/@xterm/xterm/css/xterm.css" \
  "$site/"
for name in LOGO.SCR MENU.SCR ORDER INTRO LOGICDES ALARMDES GLOSSARY; do
  cp "$web/native/tutorial/$name" "$site/"
done
echo "The web page is built in $web/site. Serve it, then open http://127.0.0.1:8000/ :"
echo "  python3 -m http.server -d $web/site"

if [ "$what" = web-test ]; then
  build=${BUILD_DIR:-build}
  mkdir -p "$web/test-npm"
  cp tests/web/package.json "$web/test-npm/package.json"
  (cd "$web/test-npm" && npm install --no-audit --no-fund --no-save --loglevel=error)
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUTOR_TESTS=ON \
    -DTUTOR_WEB_SITE="$site" -DTUTOR_WEB_NODE_MODULES="$PWD/$web/test-npm/node_modules" \
    ${CMAKE_ARGS:-}
  cmake --build "$build" -j "$jobs"
  # One at a time: the pauses are timed to 20 ms.
  ctest --test-dir "$build" -L web --output-on-failure
fi
