#!/usr/bin/env bash
# The shipped maps in the real Tiled (Debian's tiled, 1.8): saved again as JSON, and through TMX
# and back, each map is byte for byte what is committed, so an author who opens a map and saves
# it changes nothing and the maps are in Tiled's own form; the maps that came back through TMX
# otherwise load and pass the runner's check; and each map drawn by Tiled's tmxrasterizer is the
# picture in docs/levels, pixel for pixel. Skipped (exit 77) where tiled or imagemagick is not installed.
#   tiled_maps.sh LEVEL_DIR PICTURE_DIR RUNNER
set -u
levels=$1
pictures=$2
runner=$3
here=$(cd "$(dirname "$0")" && pwd)
for tool in tiled tmxrasterizer convert compare; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (packages tiled and imagemagick)"
    exit 77
  fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/home QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"
# Copies beside one another, so that the tileset's pictures are found where the maps say.
copy=$scratch/levels
cp -r "$levels" "$copy"
faults=0
fault() {
  echo "$*" >&2
  faults=$((faults + 1))
}

count=0
changed=0
for map in "$levels"/*.tmj; do
  name=$(basename "$map" .tmj)
  count=$((count + 1))
  if ! tiled --export-map json "$copy/$name.tmj" "$copy/$name.saved.tmj" 2>/dev/null; then
    fault "$map: Tiled cannot save it"
  elif ! cmp -s "$map" "$copy/$name.saved.tmj"; then
    fault "$map: Tiled saves it otherwise ($(cmp "$map" "$copy/$name.saved.tmj" | head -n 1));" \
      "open it in Tiled and save it"
  fi
  if ! tiled --export-map tmx "$copy/$name.tmj" "$copy/$name.tmx" 2>/dev/null ||
    ! tiled --export-map json "$copy/$name.tmx" "$copy/$name.tmj" 2>/dev/null; then
    fault "$map: Tiled cannot take it through TMX"
  elif ! cmp -s "$map" "$copy/$name.tmj"; then
    fault "$map: through TMX and back, it is not the same ($(cmp "$map" "$copy/$name.tmj" | head -n 1))"
    changed=$((changed + 1))
  fi
  rm -f "$copy/$name.saved.tmj" "$copy/$name.tmx"
  picture=$scratch/$name.png
  if ! bash "$here/../../tools/tiled/level_picture.sh" "$map" "$picture"; then
    fault "$map: tmxrasterizer cannot draw it"
  elif [ ! -f "$pictures/$name.png" ]; then
    fault "$pictures/$name.png: missing; make it with bash scripts/make-levels.sh $name"
  else
    differing=$(compare -metric AE "$picture" "$pictures/$name.png" null: 2>&1)
    if [ "$differing" != 0 ]; then
      fault "$pictures/$name.png: $differing pixels differ from what Tiled draws of $map;" \
        "make it again with bash scripts/make-levels.sh $name"
    fi
  fi
done
[ "$count" -gt 0 ] || fault "$levels: no maps"
# Maps that came back byte for byte are the shipped ones, whose check (and its search of every
# level, minutes in the sanitizer build) is cli.check.shipped_levels: only changed ones need it here.
if [ "$changed" -gt 0 ] &&
  ! "$runner" --check "$copy" --budget 10000000 >"$scratch/check" 2>&1; then
  fault "the maps that came back through TMX do not pass the check: $(cat "$scratch/check")"
fi
if [ "$faults" -gt 0 ]; then
  echo "$faults faults" >&2
  exit 1
fi
echo "$count maps: Tiled saves them as they are, through TMX too, and draws their pictures"
