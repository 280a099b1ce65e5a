#!/usr/bin/env python3
"""Turns a level drawn in text into a Tiled JSON map (.tmj) that the game loads.

Each character is one 32 x 32 cell:
  #  wall_obj        P  pl (the player, centred in its cell)
  F  flag_obj        ^  spike_obj
  K  keyObj          L  wall_obj, locked (it opens once every key of the room is taken)
  .  or space: empty
Lines starting with ';' are comments. The map's size is the drawing's size in cells.

A line "@ OBJECT X Y" places OBJECT with its top-left corner at pixel (X, Y): the screens'
objects, which belong to no cell. They come first in the layout, in the order written, before
the drawn cells (the title screen's controller must be created before anything that reads the pad
it chooses).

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


def placed_object(number, name, x, y):
    return {"id": number, "type": name, "x": x, "y": y, "width": CELL, "height": CELL,
            "name": "", "rotation": 0, "visible": True}


def convert(lines):
    lines = [line.rstrip("\n") for line in lines if not line.startswith(";")]
    objects = []
    rows = []
    for line in lines:
        if not line.startswith("@"):
            rows.append(line)
            continue
        words = line[1:].split()
        if len(words) != 3 or not words[1].lstrip("-").isdigit() or not words[2].lstrip("-").isdigit():
            raise SystemExit(f"{line!r}: expected '@ OBJECT X Y' with whole pixel positions")
        objects.append(placed_object(len(objects) + 1, words[0], int(words[1]), int(words[2])))
    while rows and not rows[-1].strip():
        rows.pop()
    width = max(len(row) for row in rows)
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
            placed = placed_object(len(objects) + 1, OBJECTS[char], x, y)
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
