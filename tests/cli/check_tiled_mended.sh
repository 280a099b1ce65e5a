#!/usr/bin/env bash
# What the check's hints say mends a pack's tiles does: nearsight-make-tiled on a copy of the pack
# puts the project's tilesets into every map (a tile whose class or properties were changed, and
# the tiles of a map saved away from tiles/, by their pictures' names), and the check then finds
# only what no tileset mends, the resized rectangle.
#   check_tiled_mended.sh RUNNER MAKE_TILED PACK
set -uo pipefail
runner=$1
make_tiled=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r "$3" "$scratch/pack"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
"$make_tiled" "$scratch/pack" >"$scratch/made" 2>&1 || fail "nearsight-make-tiled: $(cat "$scratch/made")"
for map in changed_class lost_lock saved_away; do
  grep -q "$map.tmj: its copy of the tileset made again" "$scratch/made" || fail "$map not mended"
done
"$runner" --check "$scratch/pack" --budget 10000000 >"$scratch/out" 2>"$scratch/err"
status=$?
cat "$scratch/out" "$scratch/err"
[ "$status" -eq 2 ] || fail "exit status $status, not 2"
[ "$(wc -l <"$scratch/err")" -eq 1 ] || fail "not one fault left"
grep -q 'big_rectangle\.tmj: object 900: a rectangle of 320 x 320' "$scratch/err" ||
  fail "the rectangle is not the fault left"
grep -q '4 of 4 levels proved playable' "$scratch/out" || fail "not every level proved"
echo ok
