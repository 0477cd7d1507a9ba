#!/bin/sh
# Builds tutor and measures the CPU it uses during the five-second logo wait (goal: under 1 % of the wall time).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTUTOR_BENCH=ON >/dev/null
cmake --build "$build" --target logo_cpu -j"$(nproc)" >/dev/null
exec "$build/bench/logo_cpu" "$build/tutorial"
