#!/usr/bin/env bash
# Builds the benchmarks in Release into build-release/ and runs every one on one core.
# Arguments go to each benchmark program (e.g. --benchmark_filter=lv5).
set -euo pipefail
cd "$(dirname "$0")/.."
NEARSIGHT_BUILD_DIR=build-release NEARSIGHT_BUILD_TYPE=Release bash scripts/build.sh \
  -DNEARSIGHT_BUILD_TESTS=OFF >/dev/null
# One core, the same one every time, so that the figures compare from run to run.
core=${NEARSIGHT_BENCH_CORE:-0}
for program in build-release/bench/*_bench; do
  echo "== ${program##*/}"
  taskset -c "$core" "$program" "$@"
done
