#!/usr/bin/env bash
# Installs what is missing for the game alone, builds the game alone, and starts it; arguments go
# to the game.
#
# The build is build-play/ (or $NEARSIGHT_PLAY_BUILD_DIR), configured without the tests, the
# benchmarks and the fuzzers: a directory of its own, because CMake keeps those choices in its
# cache, and build/ configured this way would leave scripts/build.sh and scripts/test.sh without
# their tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --play
build_dir=${NEARSIGHT_PLAY_BUILD_DIR:-build-play}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${NEARSIGHT_BUILD_TYPE:-RelWithDebInfo} \
  -DNEARSIGHT_BUILD_TESTS=OFF -DNEARSIGHT_BUILD_BENCHMARKS=OFF -DNEARSIGHT_FUZZ=OFF >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)" --target nearsight
exec "$build_dir/nearsight" "$@"
