#!/bin/sh
# Counts user-space instructions per change, the tutor against less, under callgrind; prints the table.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
for tool in valgrind less; do
  if ! command -v "$tool" >/dev/null; then
    echo "instructions: $tool is missing (bench/run.sh installs what the benchmarks need)" >&2
    exit 1
  fi
done
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTUTOR_BENCH=ON >/dev/null
cmake --build "$build" --target peer_bench -j"${JOBS:-6}" >/dev/null
exec "$build/bench/peer_bench" --instructions
