#!/usr/bin/env bash
# The level check on a pack whose every level it must prove: no fault and no warning, a way found
# to every level's flag, and every way, written as a pad script, replayed by the runner to that
# flag in the frame the check names, with no restart on the way.
#   check_ways.sh RUNNER LEVELS_DIR
set -uo pipefail
runner=$1
levels=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# The budget in frames alone (the check's default, without its limit in seconds), so that a slow
# machine or a sanitizer build finds the same ways.
"$runner" --check "$levels" --ways "$scratch/ways" --budget 10000000 >"$scratch/out" 2>"$scratch/err"
status=$?
cat "$scratch/out" "$scratch/err"
[ "$status" -eq 0 ] || fail "exit status $status, not 0"
[ ! -s "$scratch/err" ] || fail "something on stderr"
summary=$(tail -n 1 "$scratch/out")
levels_proved=$(sed -n 's/.*; \([0-9]*\) of \([0-9]*\) levels\? proved playable.*/\1 \2/p' <<<"$summary")
read -r proved total <<<"$levels_proved"
[ -n "$total" ] && [ "$total" -gt 0 ] && [ "$proved" = "$total" ] ||
  fail "not every level proved: $summary"
count=0
while read -r room frames; do
  way=$scratch/ways/$room.txt
  [ -f "$way" ] || fail "no way written for $room"
  # The runner's own trace: no request until the flag's frame, and there the next room.
  "$runner" --levels "$levels" --room "$room" --input "$way" --frames "$frames" --trace - |
    python3 -c '
import json, sys
frames = [json.loads(line) for line in sys.stdin]
last = int(sys.argv[1])
early = [f["frame"] for f in frames[:-1] if f["request"] is not None]
if early or frames[-1]["frame"] != last or frames[-1]["request"] != "next":
    sys.exit("%s: requests in frames %s; frame %d asks %s" % (sys.argv[2], early, frames[-1]["frame"], frames[-1]["request"]))
' "$frames" "$room" || fail "the way of $room does not replay to its flag"
  count=$((count + 1))
done < <(sed -n 's/^room "\([^"]*\)": the flag is reached in \([0-9,]*\) frames.*/\1 \2/p' "$scratch/out" | tr -d ,)
[ "$count" -eq "$total" ] || fail "$count ways replayed, not $total"
echo "ok: $count ways replay to their flags"
