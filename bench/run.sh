#!/bin/sh
# Runs every benchmark on a Release build and writes bench/RESULTS.md.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
for p in less strace time valgrind libbenchmark-dev libvterm-dev; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    if [ "$(id -u)" = 0 ]; then
      apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y "$p"
    else
      echo "bench: install the Debian package $p" >&2; exit 1
    fi
  fi
done
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTUTOR_BENCH=ON >/dev/null
cmake --build "$build" --target compile_bench peer_bench logo_cpu play_bench -j"$(nproc)" >/dev/null
"$build/bench/compile_bench" --benchmark_format=json --benchmark_out="$build/compile_bench.json" \
  --benchmark_out_format=json >/dev/null
"$build/bench/logo_cpu" "$build/tutorial"
status=0
"$build/bench/peer_bench" "$root/bench/RESULTS.md" "$build/compile_bench.json" || status=$?
# The live preview's section goes after the rest of RESULTS.md.
"$build/bench/play_bench" "$root/bench/RESULTS.md" || status=$?
exit $status
