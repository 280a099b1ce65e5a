#!/usr/bin/env python3
"""Turns a level drawn in text into a Tiled JSON map (.tmj) that the game loads.

Each character is one 32 x 32 cell:
  #  wall_obj        P  pl (the player, centred in its cell)
  F  flag_obj        ^  spike_obj
  K  keyObj          L  wall_obj, locked (it opens once every key of the room is taken)
  .  or space: empty
Lines starting with ';' are comments. The map's size is the drawing's size in cells.

  tools/ascii_level.py tools/level_sources/lv1.txt > assets/levels/lv1.tmj
"""
import json
import sys

CELL = 32
PLAYER = 24  # the player's sprite is smaller than a cell
OBJECTS = {"#": "wall_obj", "F": "flag_obj", "^": "spike_obj", "P": "pl", "K": "keyObj",
           "L": "wall_obj"}
# Per-instance parameters of the cells that need them.
PROPERTIES = {"L": [{"name": "lockedd", "type": "int", "value": 1}]}


def convert(lines):
    rows = [line.rstrip("\n") for line in lines if not line.startswith(";")]
    while rows and not rows[-1].strip():
        rows.pop()
    width = max(len(row) for row in rows)
    objects = []
    for row_index, row in enumerate(rows):
        for col_index, char in enumerate(row):
            if char in ". ":
                continue
            if char not in OBJECTS:
                raise SystemExit(f"line {row_index + 1}, column {col_index + 1}: unknown cell {char!r}")
            x, y = col_index * CELL, row_index * CELL
            if char == "P":
                x += (CELL - PLAYER) // 2
                y += (CELL - PLAYER) // 2
            placed = {"id": len(objects) + 1, "type": OBJECTS[char], "x": x, "y": y,
                      "width": CELL, "height": CELL, "name": "", "rotation": 0, "visible": True}
            if char in PROPERTIES:
                placed["properties"] = PROPERTIES[char]
            objects.append(placed)
    return {
        "type": "map", "orientation": "orthogonal", "renderorder": "right-down",
        "width": width, "height": len(rows), "tilewidth": CELL, "tileheight": CELL,
        "infinite": False, "nextlayerid": 2, "nextobjectid": len(objects) + 1,
        "tilesets": [],
        "layers": [{"id": 1, "name": "objects", "type": "objectgroup", "draworder": "index",
                    "opacity": 1, "visible": True, "x": 0, "y": 0, "objects": objects}],
    }


if __name__ == "__main__":
    with open(sys.argv[1], encoding="utf-8") as source:
        json.dump(convert(source), sys.stdout, indent=1)
        sys.stdout.write("\n")
