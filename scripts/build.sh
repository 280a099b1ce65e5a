#!/usr/bin/env bash
# Configures and builds Nearsight into build/ (or $NEARSIGHT_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${NEARSIGHT_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${NEARSIGHT_BUILD_TYPE:-RelWithDebInfo} "$@"
cmake --build "$build_dir" --parallel "$(nproc)"
