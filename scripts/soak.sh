#!/usr/bin/env bash
# The soak: FRAMES frames (default a million) of random pad input through every room, under
# AddressSanitizer and UndefinedBehaviorSanitizer, with the leak check at exit. Builds
# nearsight-soak into build-asan/ with the flags of scripts/test-sanitizers.sh, so that the two
# share one build. Arguments after FRAMES go to nearsight-soak (--seed S, ...). Exit status 0
# when nothing went wrong.
#   bash scripts/soak.sh [FRAMES] [nearsight-soak options]
set -euo pipefail
cd "$(dirname "$0")/.."
frames=${1:-1000000}
[ $# -gt 0 ] && shift
bash scripts/install-deps.sh
flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
cmake --build build-asan --target nearsight-soak --parallel "${NEARSIGHT_JOBS:-$(nproc)}"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
exec build-asan/nearsight-soak --frames "$frames" "$@"
