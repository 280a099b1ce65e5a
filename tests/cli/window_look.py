#!/usr/bin/env python3
"""Looks at a picture of the game's window (a binary PPM on stdin, as ImageMagick's
`import -window ID ppm:-` writes it) for a run of at least N pixels of one colour along a row:
the menus' panels have an edge of the wall ramp's near colour across their whole width, which
nothing in a room draws so long. Exit status 0 when there is one, 1 when not.

  import -window "$wid" ppm:- | python3 window_look.py 100,144,138 700
"""
import sys


def read_ppm(data):
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        start = pos
        while pos < len(data) and not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise ValueError("not an 8-bit binary PPM")
    return int(fields[1]), int(fields[2]), data[pos + 1:]


def has_run(width, height, pixels, colour, length):
    pattern = bytes(colour) * length
    row_bytes = width * 3
    for y in range(height):
        if pixels.find(pattern, y * row_bytes, (y + 1) * row_bytes) >= 0:
            return True
    return False


def main():
    colour = [int(part) for part in sys.argv[1].split(",")]
    length = int(sys.argv[2])
    data = sys.stdin.buffer.read()
    if not data:
        return 1
    width, height, pixels = read_ppm(data)
    return 0 if has_run(width, height, pixels, colour, length) else 1


if __name__ == "__main__":
    sys.exit(main())
