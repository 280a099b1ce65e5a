#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
# Every test has a timeout of its own (tests/hermetic.cmake); --timeout stands for any without.
ctest --test-dir "${NEARSIGHT_BUILD_DIR:-build}" --output-on-failure --parallel "$(nproc)" --timeout 60
