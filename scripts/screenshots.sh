#!/usr/bin/env bash
# Makes the README's pictures with the headless runner, drawn by the game's own renderer:
#   docs/screenshots/title.png  the title screen with its demo run under way
#   docs/screenshots/level.png  a level in play, the player some way in, the walls lit around it
# Builds the runner into build/ (or $NEARSIGHT_BUILD_DIR) first; needs no display.
#
#   bash scripts/screenshots.sh
#
# Each setting below can also be given in the environment, e.g. LEVEL_ROOM=lv5 LEVEL_FRAME=120.
set -euo pipefail
cd "$(dirname "$0")/.."

# The title picture: which frame of the title room, counted from its first.
TITLE_FRAME=${TITLE_FRAME:-500}

# The level picture: the room, the pad script that walks the player in (lines FRAME PAD LH LY,
# as the runner's --input reads them: from FRAME on, pad PAD holds its stick at LH, LY; by
# default the level's own solution), and the frame to draw. The script refuses a walk that ends in
# a restart, leaves the room or leaves the player where it started.
LEVEL_ROOM=${LEVEL_ROOM:-lv11}
LEVEL_FRAME=${LEVEL_FRAME:-227}
LEVEL_INPUT=${LEVEL_INPUT:-"$(cat "tests/solutions/$LEVEL_ROOM.txt")"}

OUT_DIR=${OUT_DIR:-docs/screenshots}
build_dir=${NEARSIGHT_BUILD_DIR:-build}

if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${NEARSIGHT_BUILD_TYPE:-RelWithDebInfo}
fi
cmake --build "$build_dir" --target nearsight-sim --parallel "${NEARSIGHT_JOBS:-$(nproc)}"
sim=$build_dir/nearsight-sim

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

die() {
  echo "screenshots.sh: $*" >&2
  exit 1
}

# The rooms the traced frames ran in, one a line.
rooms_of() { grep -o '"room":"[^"]*"' "$1" | sort -u | sed 's/"room":"\(.*\)"/\1/'; }

# Title: the demo restarts the room when it dies, which is fine; a demo that reaches its flag
# before the frame would picture the first level instead.
"$sim" --room title --frames "$TITLE_FRAME" --trace "$work/title.jsonl" \
  --screenshot "$TITLE_FRAME:$work/title.png"
[ "$(rooms_of "$work/title.jsonl")" = title ] ||
  die "by frame $TITLE_FRAME the title room has given way to" \
    "$(rooms_of "$work/title.jsonl" | grep -vx title | tr '\n' ' '); choose an earlier TITLE_FRAME"

printf '%s\n' "$LEVEL_INPUT" >"$work/level-input.txt"
"$sim" --room "$LEVEL_ROOM" --frames "$LEVEL_FRAME" --input "$work/level-input.txt" \
  --trace "$work/level.jsonl" --screenshot "$LEVEL_FRAME:$work/level.png"
request=$(grep -m 1 -o '"frame":[0-9]*,"room":"[^"]*","request":"[^"]*"' "$work/level.jsonl" |
  sed 's/"frame":\([0-9]*\),"room":"[^"]*","request":"\([^"]*\)"/\2 request in frame \1/' || true)
[ -z "$request" ] || die "the walk in $LEVEL_ROOM makes a $request; change LEVEL_INPUT"
positions=$(grep -o '"obj":"pl","x":-\?[0-9]*,"y":-\?[0-9]*' "$work/level.jsonl" |
  sed 's/"obj":"pl","x":\(-\?[0-9]*\),"y":\(-\?[0-9]*\)/(\1, \2)/' || true)
[ -n "$positions" ] || die "$LEVEL_ROOM has no player"
[ "$(head -n 1 <<<"$positions")" != "$(tail -n 1 <<<"$positions")" ] ||
  die "the player in $LEVEL_ROOM has not moved by frame $LEVEL_FRAME; change LEVEL_INPUT"

mkdir -p "$OUT_DIR"
mv "$work/title.png" "$OUT_DIR/title.png"
mv "$work/level.png" "$OUT_DIR/level.png"
echo "$OUT_DIR/title.png: title room, frame $TITLE_FRAME"
echo "$OUT_DIR/level.png: $LEVEL_ROOM, frame $LEVEL_FRAME, player at $(tail -n 1 <<<"$positions")"
