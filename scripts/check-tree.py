#!/usr/bin/env python3
"""Checks the tracked tree for what a build does not catch.

  python3 scripts/check-tree.py            both checks below
  python3 scripts/check-tree.py markers    merge conflict markers left in a tracked file
  python3 scripts/check-tree.py layers     an include that runs up the folders' order

The folders of src/ depend in one direction, from the interface the core sees, through the core,
to the adapters and the application; a file may include its own folder's headers and those of the
folders below its own. tools/ sits above src/; bench/ and web/ use src/ and the tests' support,
never tools/. Exit status 1 names every offending line.
"""
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent

# Lowest first.
SRC_LAYERS = [
    "platform",
    "text",
    "command_line",
    "sprite_files",
    "flow",
    "visibility",
    "objects",
    "screens",
    "registry",
    "level",
    "pad_script",
    "files",
    "adapters/recording",
    "adapters/sdl",
    "menu",
    "app",
]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
MARKER = re.compile(r"^(<{7}|>{7})( |$)|^={7}$")


def tracked_files():
    out = subprocess.run(["git", "-C", str(ROOT), "ls-files", "-z"], check=True,
                         capture_output=True).stdout
    return [ROOT / name for name in out.decode().split("\0") if name]


def read_text(path):
    """A regular file's text; None for a link, a device (a fixture may be one) or a binary."""
    try:
        if path.is_symlink() or not path.is_file():
            return None
        data = path.read_bytes()
    except OSError:
        return None
    if b"\0" in data:
        return None
    return data.decode("utf-8", errors="replace")


def check_markers(files):
    faults = []
    for path in files:
        text = read_text(path)
        if text is None:
            continue
        lines = text.splitlines()
        # A lone ======= is a marker only between an opening and a closing one; Markdown uses it
        # to underline a heading.
        opened = False
        for number, line in enumerate(lines, 1):
            if line.startswith("<" * 7) and MARKER.match(line):
                opened = True
                faults.append(f"{path.relative_to(ROOT)}:{number}: conflict marker: {line}")
            elif line.startswith(">" * 7) and MARKER.match(line):
                opened = False
                faults.append(f"{path.relative_to(ROOT)}:{number}: conflict marker: {line}")
            elif opened and line == "=" * 7:
                faults.append(f"{path.relative_to(ROOT)}:{number}: conflict marker: {line}")
    return faults


def layer_of(include_path):
    """The src folder an include names, as an index into SRC_LAYERS, or None."""
    for index in range(len(SRC_LAYERS) - 1, -1, -1):
        if include_path.startswith(SRC_LAYERS[index] + "/"):
            return index
    return None


def check_layers(files):
    faults = []
    for path in files:
        if path.suffix not in (".cpp", ".hpp", ".h", ".cc"):
            continue
        relative = path.relative_to(ROOT).as_posix()
        text = read_text(path)
        if text is None:
            continue
        top = relative.split("/", 1)[0]
        own = layer_of(relative[len("src/"):]) if top == "src" else None
        if top == "src" and own is None:
            faults.append(f"{relative}: a folder of src/ that has no place in the order")
            continue
        for number, line in enumerate(text.splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            included = match.group(1)
            where = f"{relative}:{number}: includes \"{included}\""
            if top == "src":
                if (ROOT / "src" / included).exists():
                    theirs = layer_of(included)
                    if theirs is not None and theirs > own:
                        faults.append(f"{where}, above {SRC_LAYERS[own]}/")
                elif (ROOT / "tools" / included).exists() or included.startswith("support/"):
                    faults.append(f"{where}: src/ includes nothing of tools/ or the tests")
            elif top in ("bench", "web"):
                if (ROOT / "tools" / included).exists() and not (ROOT / "src" / included).exists():
                    faults.append(f"{where}: {top}/ depends on src/ and the tests' support only")
    return faults


def main(argv):
    which = argv[1:] or ["markers", "layers"]
    files = tracked_files()
    faults = []
    for check in which:
        if check == "markers":
            faults += check_markers(files)
        elif check == "layers":
            faults += check_layers(files)
        else:
            print(f"check-tree: unknown check {check!r} (markers, layers)", file=sys.stderr)
            return 2
    for fault in faults:
        print(fault)
    if faults:
        print(f"check-tree: {len(faults)} fault(s)", file=sys.stderr)
        return 1
    print(f"check-tree: {', '.join(which)}: clean ({len(files)} tracked files)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
