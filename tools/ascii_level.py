#!/usr/bin/env python3
"""Turns a level drawn in text into a Tiled JSON map (.tmj) that the game loads.

Each character is one 32 x 32 cell:
  #  wall_obj        P  pl (the player, centred in its cell)
  F  flag_obj        ^  spike_obj
  K  keyObj          L  wall_obj, locked (it opens once every key of the room is taken)
  B  movingblock     C  creeper (centred in its cell)
  V  spike_obj patrolling vertically, starting up;  v  the same, starting down
  O  wall_obj_orb (orbits clockwise; its loop hangs 692 pixels below it)
  A  wall_obj_ant (orbits counterclockwise; its loop stands 692 pixels above it)
  R  flag_obj_rot    k  keyRot (both orbit clockwise, like O)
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
# Sprites smaller than a cell, placed in its middle.
CENTRED = {"P": 24, "C": 24}
OBJECTS = {"#": "wall_obj", "F": "flag_obj", "^": "spike_obj", "P": "pl", "K": "keyObj",
           "L": "wall_obj", "B": "movingblock", "C": "creeper", "V": "spike_obj",
           "v": "spike_obj", "O": "wall_obj_orb", "A": "wall_obj_ant", "R": "flag_obj_rot",
           "k": "keyRot"}


def ints(*pairs):
    return [{"name": name, "type": "int", "value": value} for name, value in pairs]


# Per-instance parameters of the cells that need them.
PROPERTIES = {"L": ints(("lockedd", 1)),
              "V": ints(("vz", 1), ("hz", 0)),
              "v": ints(("vz", 1), ("hz", 0), ("dir_y", 1))}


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
            if char in CENTRED:
                x += (CELL - CENTRED[char]) // 2
                y += (CELL - CENTRED[char]) // 2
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
