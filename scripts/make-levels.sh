#!/usr/bin/env bash
# Makes again everything that follows from the level maps, after a map (assets/levels/NAME.tmj,
# edited in Tiled) or a route (assets/levels/routes/NAME.route) has changed:
#
# - the Tiled project's generated files (nearsight-make-tiled: the tileset's pictures, the
#   tileset, the object types), which change only with the game's objects and sprites;
# - each named level's solution, worked out from its route on the game's own core by
#   nearsight-route (tests/solutions/NAME.txt); for the title room, the demo's record from its
#   route by nearsight-make-demo (src/screens/demo_record.cpp), and the game is built again;
# - each named room's picture, docs/levels/NAME.png, as Tiled's tmxrasterizer draws the map, on
#   the rooms' background colour (skipped, saying so, where Tiled or ImageMagick is missing);
#
# and then checks the whole level directory with nearsight-sim --check, which fails on any fault
# or warning.
#
#   bash scripts/make-levels.sh [NAME...]     (no names: every room of rooms.txt)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
levels=$root/assets/levels
build_dir=${NEARSIGHT_BUILD_DIR:-build}
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${NEARSIGHT_BUILD_TYPE:-RelWithDebInfo}
fi
cmake --build "$build_dir" --target nearsight-route nearsight-make-demo nearsight-make-tiled \
  nearsight-sim >/dev/null

if [ $# -gt 0 ]; then
  names=("$@")
else
  names=()
  while read -r name; do names+=("$name"); done < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' \
    "$levels/rooms.txt" | grep -v '^$')
fi
for name in "${names[@]}"; do
  if [ ! -f "$levels/$name.tmj" ]; then
    echo "make-levels: no map $levels/$name.tmj" >&2
    exit 2
  fi
done

# A map whose copies of the tilesets it brings up to date is saved again by Tiled, so that it
# keeps Tiled's own form.
"$build_dir/nearsight-make-tiled" "$levels" | while IFS= read -r line; do
  echo "make-levels: $line"
  map=${line%%: its copy of the tileset made again}
  if [ "$map" != "$line" ] && command -v tiled >/dev/null; then
    tiled_home=$(mktemp -d)
    HOME=$tiled_home XDG_RUNTIME_DIR=$tiled_home QT_QPA_PLATFORM=offscreen \
      tiled --export-map json "$(realpath "$map")" "$(realpath "$map")" 2>/dev/null
    rm -rf "$tiled_home"
  fi
done

mkdir -p tests/solutions
for name in "${names[@]}"; do
  route=assets/levels/routes/$name.route
  [ -f "$route" ] || continue
  if [ "$name" = title ]; then
    echo "make-levels: the title demo's record, from $route"
    "$build_dir/nearsight-make-demo" "$route" src/screens/demo_record.cpp
    cmake --build "$build_dir" >/dev/null
  else
    echo "make-levels: $name's solution, from $route"
    "$build_dir/nearsight-route" --room "$name" --route "$route" --out "tests/solutions/$name.txt"
  fi
done

if command -v tmxrasterizer >/dev/null && command -v convert >/dev/null; then
  mkdir -p docs/levels
  for name in "${names[@]}"; do
    bash tools/tiled/level_picture.sh "$levels/$name.tmj" "docs/levels/$name.png"
    echo "make-levels: $name's picture, docs/levels/$name.png"
  done
else
  echo "make-levels: no pictures made: tmxrasterizer (package tiled) or convert (package" \
    "imagemagick) is not installed" >&2
fi

"$build_dir/nearsight-sim" --check "$levels"
