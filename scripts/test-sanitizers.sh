#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
. scripts/sanitizers.sh
configure_sanitizer_build
cmake --build "$sanitizer_build" --parallel "$(nproc)"
ctest --test-dir "$sanitizer_build" --output-on-failure --parallel "$(nproc)" --timeout 60
