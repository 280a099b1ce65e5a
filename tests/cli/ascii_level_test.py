#!/usr/bin/env python3
"""The level tool: cells, screen objects, cell definitions, instance numbers and its faults."""
import io
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools"))
sys.dont_write_bytecode = True  # no __pycache__ left in the source tree
import ascii_level  # noqa: E402


def objects(text):
    return ascii_level.convert(io.StringIO(text))["layers"][0]["objects"]


def props(obj):
    return [(p["name"], p["value"]) for p in obj.get("properties", [])]


class LevelTool(unittest.TestCase):
    def test_cells_and_screen_objects(self):
        made = objects("; a comment\n@ startobj 0 0\n#P\n.F\n")
        self.assertEqual([(o["type"], o["x"], o["y"]) for o in made],
                         [("startobj", 0, 0), ("wall_obj", 0, 0), ("pl", 36, 4),
                          ("flag_obj", 32, 32)])
        self.assertEqual([o["id"] for o in made], [1, 2, 3, 4])
        whole = ascii_level.convert(io.StringIO("###\n#..\n"))
        self.assertEqual((whole["width"], whole["height"]), (3, 2))

    def test_definitions_set_object_and_parameters_in_order(self):
        made = objects("% M movingblock hz=0 vz=1\n% V spike_obj\nMV\n")
        self.assertEqual(made[0]["type"], "movingblock")
        self.assertEqual(props(made[0]), [("hz", 0), ("vz", 1)])
        # Redefined without fields, the vertical spike is a plain one.
        self.assertEqual((made[1]["type"], props(made[1])), ("spike_obj", []))
        # A creeper defined under another character is still centred in its cell.
        self.assertEqual(objects("% X creeper\nX\n")[0]["x"], 4)

    def test_numbers_go_character_by_character_in_layout_order(self):
        made = objects("% numbers 46 VvL\nLv\nV.\n")
        numbered = {(o["x"], o["y"]): props(o)[0] for o in made}
        self.assertEqual(numbered[(0, 32)], ("instance", 46))  # the V, though it comes last
        self.assertEqual(numbered[(32, 0)], ("instance", 47))
        self.assertEqual(numbered[(0, 0)], ("instance", 48))
        self.assertEqual(props(made[0])[1:], [("lockedd", 1)])
        unnumbered = objects("#L\n")
        self.assertEqual(props(unnumbered[0]), [])
        self.assertEqual(props(unnumbered[1]), [("lockedd", 1)])

    def test_faults(self):
        for text in ["?\n", "% M movingblock vz=x\nM\n", "% numbers x L\nL\n",
                     "% numbers 1 L\n% numbers 5 L\nL\n", "@ pl 1.5 2\n#\n", "% MM pl\n#\n"]:
            with self.subTest(text=text), self.assertRaises(SystemExit):
                objects(text)


if __name__ == "__main__":
    sys.exit(unittest.main(verbosity=1))
