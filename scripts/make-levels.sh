#!/usr/bin/env bash
# Remakes every level map from its drawing (tools/level_sources/NAME.txt -> assets/levels/NAME.tmj)
# and every level's solution from its route (tools/routes/NAME.route -> tests/solutions/NAME.txt).
# Run it after changing a drawing or a route; the tests replay the solutions.
#   bash scripts/make-levels.sh [NAME...]     (no names: every drawing and every route)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${NEARSIGHT_BUILD_DIR:-build}
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${NEARSIGHT_BUILD_TYPE:-RelWithDebInfo}
fi
cmake --build "$build_dir" --target nearsight-route >/dev/null

if [ $# -gt 0 ]; then
  names=("$@")
else
  names=()
  for source in tools/level_sources/*.txt; do names+=("$(basename "$source" .txt)"); done
fi

for name in "${names[@]}"; do
  python3 tools/ascii_level.py "tools/level_sources/$name.txt" > "assets/levels/$name.tmj"
done
mkdir -p tests/solutions
for name in "${names[@]}"; do
  route="tools/routes/$name.route"
  [ -f "$route" ] || continue
  "$build_dir/nearsight-route" --room "$name" --route "$route" --out "tests/solutions/$name.txt"
done
