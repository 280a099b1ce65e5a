#!/usr/bin/env python3
"""Makes the level loader fuzzer's seed inputs from the game's own level directory and the test
fixtures' broken ones, packed the way level_loader_fuzz unpacks them (see its opening comment).

usage: make_seeds.py LEVELS_DIR FIXTURES_DIR OUT_DIR

- every shipped map as a small room of its own, after the boot room;
- the whole shipped sequence, every map cut down, which loads and plays;
- one shipped level whole, for the fuzzer to see a full-size room;
- every fixture directory as it is, broken or not, a file there that is not a regular file (a
  link to a device) as a FIFO;
- a map of ours placing instances from tile layers, one inside a group, so that the fuzzer
  starts with those paths open (no shipped map uses them);
- a map of ours with the Tiled features the loader honours: tile objects of every alignment,
  tile properties under an object's own, layer and group offsets, hidden layers and objects.

The shipped maps are some hundred kilobytes each, mostly walls; a fuzzer wastes its time
mutating those, so a cut-down map keeps every object of its own class and parameters and only
the first few of the rest.
"""

import json
import pathlib
import sys

SEPARATOR = "\n=====\n"
FIFO_PART = "@fifo"
NO_ROOMS_FILE = "=====\n"
KEPT_PER_CLASS = 6
WHOLE_LEVEL = "lv7"


def listed_rooms(text):
    """The names rooms.txt lists, as the fuzzer's unpacking reads them."""
    names = []
    for line in text.split("\n"):
        line = line.split("#", 1)[0].strip(" \t\r\v\f")
        if line:
            names.append(line)
    return names


def pack(rooms_text, maps):
    """One input: rooms.txt (None: no file), then `maps` in order."""
    parts = [] if rooms_text is None else [rooms_text.rstrip("\n")]
    parts += [text.rstrip("\n") for text in maps]
    text = SEPARATOR.join(parts)
    return text if rooms_text is not None else NO_ROOMS_FILE + text


def compact(value):
    return json.dumps(value, separators=(",", ":"))


def tile_classes(tiled):
    """The class of every tile the map's tilesets list, by the tile's id in the map."""
    classes = {}
    for tileset in tiled.get("tilesets", []):
        for tile in tileset.get("tiles", []):
            classes[tileset.get("firstgid", 1) + tile.get("id", 0)] = (
                tile.get("type") or tile.get("class") or "")
    return classes


def cut_down(map_text):
    """The map with only a few objects of each class, and every object carrying parameters."""
    tiled = json.loads(map_text)
    classes = tile_classes(tiled)
    seen = {}

    def keep(obj):
        if obj.get("properties"):
            return True
        kind = obj.get("type") or obj.get("class") or classes.get(obj.get("gid"), "")
        seen[kind] = seen.get(kind, 0) + 1
        return seen[kind] <= KEPT_PER_CLASS

    def walk(layers):
        for layer in layers:
            if layer.get("type") == "objectgroup":
                layer["objects"] = [obj for obj in layer.get("objects", []) if keep(obj)]
            elif layer.get("type") == "group":
                walk(layer.get("layers", []))

    walk(tiled.get("layers", []))
    return compact(tiled)


def tile_map():
    """A room placing walls, a spike and the player from tiles, around an object layer."""
    width, height = 6, 4
    cells = [0] * (width * height)
    for column in range(width):
        cells[column] = 1
        cells[(height - 1) * width + column] = 1
    cells[width + 1] = 4  # a tile without a class: it places nothing
    cells[2 * width + 4] = 2
    tiled = {
        "width": width,
        "height": height,
        "tilewidth": 32,
        "tileheight": 32,
        "tilesets": [
            {
                "firstgid": 1,
                "name": "objects",
                "tiles": [
                    {"id": 0, "type": "wall_obj"},
                    {"id": 1, "class": "spike_obj"},
                    {"id": 2, "type": "pl"},
                    {"id": 3},
                ],
            },
            {"firstgid": 10, "name": "plain", "tiles": []},
        ],
        "layers": [
            {"type": "tilelayer", "name": "floor", "width": width, "height": height,
             "encoding": "csv", "data": [0] * (width * height)},
            {"type": "group", "name": "maze", "layers": [
                {"type": "tilelayer", "name": "walls", "width": width, "height": height,
                 "data": cells},
                {"type": "imagelayer", "name": "backdrop"},
            ]},
            {"type": "objectgroup", "name": "things", "objects": [
                {"id": 1, "class": "movingblock", "x": 64, "y": 64,
                 "properties": [{"name": "vz", "type": "int", "value": 1},
                                {"name": "hz", "type": "int", "value": 0},
                                {"name": "instance", "type": "int", "value": 7}]},
                {"id": 2, "type": "flag_obj", "x": 160, "y": 32},
            ]},
        ],
    }
    return compact(tiled)


def tiled_features_map():
    """A room using what the loader reads of Tiled beyond plain objects."""
    tiles = [
        {"id": 0, "type": "wall_obj", "imagewidth": 32, "imageheight": 32},
        {"id": 1, "type": "wall_obj", "imagewidth": 32, "imageheight": 32,
         "properties": [{"name": "lockedd", "type": "int", "value": 1}]},
        {"id": 2, "type": "spike_obj", "imagewidth": 32, "imageheight": 32,
         "properties": [{"name": "hz", "type": "int", "value": 0},
                        {"name": "vz", "type": "int", "value": 1}]},
        {"id": 3, "type": "pl", "imagewidth": 24, "imageheight": 24},
        {"id": 4, "type": "keyRot", "imagewidth": 32, "imageheight": 32},
    ]
    tilesets = [
        {"firstgid": 1, "name": "nearsight", "tilewidth": 32, "tileheight": 32, "tiles": tiles},
        {"firstgid": 20, "name": "centred", "objectalignment": "center", "tilewidth": 32,
         "tileheight": 32, "tiles": [dict(tile) for tile in tiles]},
    ]

    def tile(number, gid, x, y, size=32, **extra):
        return dict({"id": number, "gid": gid, "type": "", "x": x, "y": y, "width": size,
                     "height": size, "rotation": 0, "visible": True}, **extra)

    return compact({
        "type": "map", "orientation": "orthogonal", "width": 12, "height": 8,
        "tilewidth": 32, "tileheight": 32, "backgroundcolor": "#424254", "tilesets": tilesets,
        "layers": [
            {"type": "objectgroup", "name": "walls", "offsetx": 0, "offsety": 32, "objects": [
                tile(1, 1, 0, 32), tile(2, 2, 32, 32,
                                        properties=[{"name": "instance", "type": "int",
                                                     "value": 90}]),
                tile(3, 3, 64, 96, properties=[{"name": "dir_y", "type": "int", "value": 1},
                                               {"name": "hz", "type": "int", "value": 1}]),
                tile(4, 21, 112, 48), tile(5, 1, 160, 32, visible=False),
            ]},
            {"type": "group", "name": "player", "offsetx": 8, "offsety": 8, "layers": [
                {"type": "objectgroup", "name": "start", "offsetx": -4, "objects": [
                    tile(6, 4, 40, 64, size=24)]},
                {"type": "objectgroup", "name": "hidden", "visible": False, "objects": [
                    tile(7, 4, 0, 24, size=24)]},
            ]},
            {"type": "objectgroup", "name": "orbiters", "objects": [tile(8, 5, 192, 96)]},
        ],
    })


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    levels, fixtures, out = (pathlib.Path(arg) for arg in argv[1:])
    out.mkdir(parents=True, exist_ok=True)
    seeds = {}

    rooms_text = (levels / "rooms.txt").read_text()
    rooms = listed_rooms(rooms_text)
    shipped = {room: (levels / f"{room}.tmj").read_text() for room in rooms}
    small = {room: cut_down(text) for room, text in shipped.items()}
    for room in rooms:
        if room == "rom":
            seeds["shipped-rom"] = pack("rom", [small["rom"]])
        else:
            seeds[f"shipped-{room}"] = pack(f"rom\n{room}", [small["rom"], small[room]])
    seeds["shipped-sequence"] = pack(rooms_text, [small[room] for room in rooms])
    seeds[f"shipped-{WHOLE_LEVEL}-whole"] = pack(
        f"rom\n{WHOLE_LEVEL}", [small["rom"], compact(json.loads(shipped[WHOLE_LEVEL]))])

    for fixture in sorted(path for path in fixtures.iterdir() if path.is_dir()):
        listing = fixture / "rooms.txt"
        text = listing.read_text() if listing.exists() else None
        names = listed_rooms(text) if text is not None else []
        # Maps go to the listed rooms in order, so they stop at the first room without one.
        maps = []
        for name in names:
            if not (fixture / f"{name}.tmj").exists():
                break
            maps.append(fixture / f"{name}.tmj")
        stray = sorted(path for path in fixture.glob("*.tmj") if path not in maps)
        # A device is never read here: it could be endless.
        parts = [path.read_text() if path.is_file() else FIFO_PART for path in maps + stray]
        seeds[f"fixture-{fixture.name}"] = pack(text, parts)

    seeds["tiles"] = pack("rom", [tile_map()])
    seeds["tiled-features"] = pack("rom", [tiled_features_map()])
    seeds["fifo-map"] = pack("rom\nlv1", [small["rom"], FIFO_PART])

    for name, text in seeds.items():
        (out / name).write_text(text)
    print(f"make_seeds: {len(seeds)} seeds in {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
