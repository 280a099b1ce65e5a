#!/usr/bin/env bash
# Draws a level map as Tiled shows it: Tiled's own tmxrasterizer, on the map's background colour
# (which tmxrasterizer leaves clear), with no date or other metadata in the PNG so that the same
# map always gives the same file. Needs the packages tiled and imagemagick.
#   level_picture.sh MAP.tmj OUT.png
set -euo pipefail
map=$(realpath "$1")
out=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Tiled keeps settings and runtime files under these; a run leaves the real ones alone.
HOME=$scratch XDG_RUNTIME_DIR=$scratch QT_QPA_PLATFORM=offscreen \
  tmxrasterizer "$map" "$scratch/picture.png" 2>"$scratch/log" ||
  { cat "$scratch/log" >&2; exit 1; }
background=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1])).get("backgroundcolor", ""))' "$map")
convert "$scratch/picture.png" -background "${background:-#000000}" -flatten -strip "$out"
