#!/bin/sh
# The web page's benchmark: builds the site (./build.sh web), runs web_bench.mjs in headless
# Chromium and web_term_latency.py on the terminal tutor, and writes its section of RESULTS.md.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
web=$root/build-web
"$root/build.sh" web >/dev/null
cmake --build "$web/native" --target tutor tutor-pack -j"$(nproc)" >/dev/null
mkdir -p "$web/test-npm"
cp "$root/tests/web/package.json" "$web/test-npm/package.json"
(cd "$web/test-npm" && npm install --no-audit --no-fund --no-save --loglevel=error)
content=$(mktemp -d)
trap 'rm -rf "$content"' EXIT
cp "$web/site/LOGO.SCR" "$web/site/MENU.SCR" "$web/site/ORDER" "$content/"
"$web/native/tutor-pack" encode "$root/bench/web_topic.txt" "$content/INTRO"
NODE_MODULES="$web/test-npm/node_modules" node "$root/bench/web_bench.mjs" "$web/site" "$content" \
  >"$content/web.json"
python3 "$root/bench/web_term_latency.py" "$web/native/tutor" "$content" >"$content/term.json"
python3 "$root/bench/web_results.py" "$content/web.json" "$content/term.json" "$root/bench/RESULTS.md"
