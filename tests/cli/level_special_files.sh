#!/usr/bin/env bash
# The runner on a level directory where a file is something a directory cannot hold in git: a
# FIFO for a map or for rooms.txt (which a loader that waited for a writer would hang on), a
# socket, and a map of more instances than a room may hold. One line naming the file, at once,
# and exit status 2.
#   level_special_files.sh CASE RUNNER GOOD_LEVEL_DIR
set -u
case_name=$1
runner=$2
good=$3
levels=$(mktemp -d)
trap 'rm -rf "$levels"' EXIT
cp "$good"/* "$levels/"

case $case_name in
  fifo_map)
    rm "$levels/rom.tmj"
    mkfifo "$levels/rom.tmj"
    pattern='rom\.tmj: is a FIFO \(named pipe\), not a regular file$' ;;
  fifo_rooms)
    rm "$levels/rooms.txt"
    mkfifo "$levels/rooms.txt"
    pattern='rooms\.txt: is a FIFO \(named pipe\), not a regular file$' ;;
  socket_map)
    rm "$levels/rom.tmj"
    python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' \
      "$levels/rom.tmj"
    pattern='rom\.tmj: is a socket, not a regular file$' ;;
  many_instances)
    # 100001 walls from one tile layer of 1000 x 101 cells: one more than a room may place.
    python3 - "$levels/rom.tmj" <<'PY'
import json, sys
cells = [1] * 100001 + [0] * (101000 - 100001)
json.dump({"type": "map", "width": 1000, "height": 101, "tilewidth": 32, "tileheight": 32,
           "tilesets": [{"firstgid": 1, "name": "walls", "tiles": [{"id": 0, "type": "wall_obj"}]}],
           "layers": [{"type": "tilelayer", "name": "walls", "width": 1000, "height": 101,
                       "data": cells}]}, open(sys.argv[1], "w"))
PY
    pattern='rom\.tmj: layer "walls": row 100, column 0: the room places more than 100000 instances$' ;;
  *) echo "unknown case $case_name" >&2; exit 1 ;;
esac

timeout 20 "$runner" --levels "$levels" --frames 1 >/dev/null 2>"$levels/stderr"
status=$?
message=$(cat "$levels/stderr")
if [ "$status" -eq 124 ]; then
  echo "the runner did not finish within 20 s" >&2
  exit 1
fi
if [ "$status" -ne 2 ]; then
  echo "expected exit status 2, got $status; stderr: $message" >&2
  exit 1
fi
if [ "$(wc -l <"$levels/stderr")" -ne 1 ] || ! grep -Eq -- "$pattern" "$levels/stderr"; then
  echo "stderr is not one line matching /$pattern/: $message" >&2
  exit 1
fi
echo "ok: $message"
