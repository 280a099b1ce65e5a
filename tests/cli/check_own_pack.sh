#!/usr/bin/env bash
# A pack of one's own, as an author makes it: the game's screens left out but a title with a maze
# of its own, a level and a copy of it with the same instance number, and a draft that
# rooms.txt does not list. The check warns of the draft, the number and the title that has no
# demo, which the game then shows without its runner; the search writes a way for each level and
# a demo for the maze, and once the demo lies beside the title's map the check says the title
# plays it, and the game's runner walks it, never blocked by a wall, without a restart.
#   check_own_pack.sh RUNNER PACK
set -uo pipefail
runner=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r "$2" "$scratch/pack"
pack=$scratch/pack
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

"$runner" --check "$pack" --budget 10000000 --ways "$scratch/ways" >"$scratch/out" 2>"$scratch/err"
status=$?
cat "$scratch/out" "$scratch/err"
[ "$status" -eq 1 ] || fail "exit status $status, not 1 (warnings only)"
[ "$(wc -l <"$scratch/err")" -eq 3 ] || fail "not three warnings"
grep -q 'warning: .*draft\.tmj: map with no room: "draft" is not listed' "$scratch/err" ||
  fail "no warning of the draft"
grep -q 'warning: .*mine2\.tmj: object 146 (layer "objects"): instance number 46 is also that of .*mine\.tmj' \
  "$scratch/err" || fail "no warning of the copied instance number"
grep -q "warning: room \"title\": its maze is not the game's title maze, .* the title shows without one" \
  "$scratch/err" || fail "no warning of the title without a demo"
grep -q 'room "mine": the flag is reached in' "$scratch/out" || fail "mine not proved"
grep -q 'room "mine2": the flag is reached in' "$scratch/out" || fail "mine2 not proved"
grep -q "room \"title\": a demo for its maze, .* is written to .*ways/title\.demo" "$scratch/out" ||
  fail "no demo written"

# Without a demo of its own the title shows no runner.
runners() {
  "$runner" --levels "$pack" --room title --frames "$1" --trace - |
    python3 -c '
import json, sys
frames = [json.loads(line) for line in sys.stdin]
runners = [i for i in frames[-1]["instances"] if i["obj"] == "screen_pl"]
requests = [f["frame"] for f in frames if f["request"] is not None]
print(len(runners), requests[0] if requests else 0, *(runners[0]["x"], runners[0]["y"]) if runners else ())'
}
read -r count restart <<<"$(runners 2)"
[ "$count" = 0 ] || fail "the title without a demo shows $count runners"

# With the search's demo beside the map: the check says so, and the runner walks it.
cp "$scratch/ways/title.demo" "$pack/title.demo"
"$runner" --check "$pack" --budget 10000000 >"$scratch/out2" 2>"$scratch/err2"
status=$?
cat "$scratch/out2" "$scratch/err2"
[ "$status" -eq 1 ] || fail "exit status $status, not 1"
[ "$(wc -l <"$scratch/err2")" -eq 2 ] || fail "not two warnings once the title has its demo"
rows=$(grep -o 'plays its own demo, .*title\.demo ([0-9,]* frames)' "$scratch/out2" | grep -o '([0-9,]*' | tr -d '(,')
[ -n "$rows" ] || fail "the check does not say the title plays its own demo"
# Its last frame sends the runner back to its start: where it stands the frame before.
read -r count restart x y <<<"$(runners "$((rows - 1))")"
[ "$count" = 1 ] || fail "the title with its demo shows $count runners"
[ "$restart" = 0 ] || fail "the demo restarts the title in frame $restart"
[ "$x" -gt 1000 ] || fail "the runner did not walk the corridor: it stands at ($x, $y)"
echo "ok: the demo of $rows frames walks to ($x, $y)"
