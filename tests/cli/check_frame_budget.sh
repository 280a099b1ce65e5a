#!/usr/bin/env bash
# The check refuses what would make a frame take longer than the game allows: 99,998 moving blocks
# stacked on one cell, and 50,001 spikes. Each is a fault naming the room, the count and the
# limit, in one line; the check itself stays quick.
#   check_frame_budget.sh RUNNER
set -uo pipefail
runner=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
python3 - "$scratch" <<'PY'
import json, pathlib, sys
root = pathlib.Path(sys.argv[1])
def pack(name, movers, border=True):
    d = root / name
    d.mkdir()
    (d / "rooms.txt").write_text("rom\ntitle\nlv\nend\n")
    objects = [{"id": 1, "type": "pl", "x": 40, "y": 40}, {"id": 2, "type": "flag_obj", "x": 600, "y": 40}]
    for c in range(40 if border else 0):
        objects += [{"type": "wall_obj", "x": 32 * c, "y": 0}, {"type": "wall_obj", "x": 32 * c, "y": 768}]
    for r in range(1, 24 if border else 1):
        objects += [{"type": "wall_obj", "x": 0, "y": 32 * r}, {"type": "wall_obj", "x": 1248, "y": 32 * r}]
    objects += movers
    for i, o in enumerate(objects):
        o["id"] = i + 1
    (d / "lv.tmj").write_text(json.dumps({"type": "map", "orientation": "orthogonal", "width": 40,
        "height": 25, "tilewidth": 32, "tileheight": 32,
        "layers": [{"type": "objectgroup", "name": "objects", "objects": objects}]}))
# The player, its flag and the blocks: the most instances a room may place.
pack("stacked", [{"type": "movingblock", "x": 608, "y": 384} for _ in range(99998)], border=False)
pack("spikes", [{"type": "spike_obj", "x": 64 + (i % 36) * 32, "y": 96 + (i // 36 % 20) * 32}
                for i in range(50001)])
PY
check() {
  local name=$1 pattern=$2
  timeout 120 "$runner" --check "$scratch/$name" >"$scratch/out" 2>"$scratch/err"
  local status=$?
  cat "$scratch/out" "$scratch/err"
  [ "$status" -eq 2 ] || fail "$name: exit status $status, not 2"
  grep -Eq -- "$pattern" "$scratch/err" || fail "$name: no line matches /$pattern/"
}
check stacked 'room "lv": 99,998 solids stand on one cell, column 19, row 12 \(from \(608, 384\)\): .* At most 4 may share a cell'
check spikes 'room "lv": 50,001 movers \(patrollers, creepers, orbiters\): .* At most 50,000'
echo ok
