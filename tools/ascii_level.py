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

A line "% C OBJECT [FIELD=VALUE]..." makes the character C place OBJECT with those per-instance
parameters, in that order, in this drawing (a new cell or one of the above redefined), for example
"% M movingblock vz=1 hz=0" for a block patrolling vertically.

A line "% numbers FIRST C..." gives the cells of the characters listed instance numbers counting
from FIRST: every cell of the first character in layout order, then of the next, and so on. The
instance numbers are unique across the game; a cell without one has no "instance" property.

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
CENTRED = {"pl": 24, "creeper": 24}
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


def parse_definition(words, objects, properties, numbering):
    """Applies one '%' line to this drawing's cell table or numbering."""
    if words and words[0] == "numbers":
        if len(words) < 3 or not words[1].isdigit():
            raise SystemExit(f"'% {' '.join(words)}': expected '% numbers FIRST CHARS'")
        numbering.append((int(words[1]), "".join(words[2:])))
        return
    if len(words) < 2 or len(words[0]) != 1 or words[0] in ". ;@%":
        raise SystemExit(f"'% {' '.join(words)}': expected '% CHAR OBJECT [FIELD=VALUE]...'")
    char, name = words[0], words[1]
    assignments = []
    for word in words[2:]:
        field, _, value = word.partition("=")
        if not field or not value.lstrip("-").isdigit():
            raise SystemExit(f"'% {' '.join(words)}': {word!r} is not FIELD=WHOLE_NUMBER")
        assignments.append((field, int(value)))
    objects[char] = name
    if assignments:
        properties[char] = ints(*assignments)
    else:
        properties.pop(char, None)


def instance_numbers(cells, numbering):
    """Maps cell positions to instance numbers, as the '% numbers' lines give them."""
    numbers = {}
    for first, chars in numbering:
        for char in chars:
            for position, cell_char in cells:
                if cell_char == char:
                    if position in numbers:
                        raise SystemExit(f"cell {position} is numbered twice")
                    numbers[position] = first
                    first += 1
    return numbers


def placed_object(number, name, x, y):
    return {"id": number, "type": name, "x": x, "y": y, "width": CELL, "height": CELL,
            "name": "", "rotation": 0, "visible": True}


def convert(lines):
    lines = [line.rstrip("\n") for line in lines if not line.startswith(";")]
    cell_objects = dict(OBJECTS)
    cell_properties = dict(PROPERTIES)
    numbering = []
    objects = []
    rows = []
    for line in lines:
        if line.startswith("%"):
            parse_definition(line[1:].split(), cell_objects, cell_properties, numbering)
            continue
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
    cells = [((row_index, col_index), char) for row_index, row in enumerate(rows)
             for col_index, char in enumerate(row) if char not in ". "]
    numbers = instance_numbers(cells, numbering)
    for (row_index, col_index), char in cells:
        if char not in cell_objects:
            raise SystemExit(f"line {row_index + 1}, column {col_index + 1}: unknown cell {char!r}")
        x, y = col_index * CELL, row_index * CELL
        if cell_objects[char] in CENTRED:
            x += (CELL - CENTRED[cell_objects[char]]) // 2
            y += (CELL - CENTRED[cell_objects[char]]) // 2
        placed = placed_object(len(objects) + 1, cell_objects[char], x, y)
        properties = list(cell_properties.get(char, []))
        if (row_index, col_index) in numbers:
            properties.insert(0, {"name": "instance", "type": "int",
                                  "value": numbers[(row_index, col_index)]})
        if properties:
            placed["properties"] = properties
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
    if len(sys.argv) != 2:
        raise SystemExit("usage: python3 tools/ascii_level.py DRAWING.txt > MAP.tmj")
    with open(sys.argv[1], encoding="utf-8") as source:
        json.dump(convert(source), sys.stdout, indent=1)
        sys.stdout.write("\n")
