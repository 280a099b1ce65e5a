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
. scripts/sanitizers.sh
configure_sanitizer_build
cmake --build "$sanitizer_build" --target nearsight-soak --parallel "${NEARSIGHT_JOBS:-$(nproc)}"
exec "$sanitizer_build/nearsight-soak" --frames "$frames" "$@"
