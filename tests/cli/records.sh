#!/usr/bin/env bash
# `nearsight --records` as the player runs it: no window, the bests of the runs kept in the data
# directory, a damaged file named and left where it is, no data directory at all said so.
# Usage: records.sh NEARSIGHT
set -u
game=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# No display: the command must not need one.
run() { env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER= "$@" >"$dir/out" 2>"$dir/err"; }

run env XDG_DATA_HOME="$dir/data" "$game" --records
[ $? -eq 0 ] || fail "empty: status $?: $(cat "$dir/err")"
[ "$(cat "$dir/out")" = "No finished runs kept yet." ] || fail "empty: $(cat "$dir/out")"

mkdir -p "$dir/data/nearsight"
cat >"$dir/data/nearsight/records.txt" <<'RECORDS'
nearsight-records 1
run 2026-12-24T10:00:00Z game
split lv1 00:12 12345
total 00:12 12345
run 2026-12-24T11:00:00Z game
split lv1 00:10 10002
total 00:10 10002
RECORDS
run env XDG_DATA_HOME="$dir/data" "$game" --records
[ $? -eq 0 ] || fail "records: $(cat "$dir/err")"
grep -q "^The game's own levels: 2 runs finished, 0 practice attempts$" "$dir/out" ||
  fail "$(cat "$dir/out")"
grep -q "^  Best run 00:10.00, finished 2026-12-24T11:00:00Z$" "$dir/out" || fail "$(cat "$dir/out")"
grep -Eq "^  lv1 +00:10\.00 +00:10\.00 +00:10\.00 +-$" "$dir/out" || fail "$(cat "$dir/out")"
[ "$(head -1 "$dir/data/nearsight/records.txt")" = "nearsight-records 1" ] ||
  fail "a file of the first kind written by a command that only reads"

# HOME is where the data directory is when XDG_DATA_HOME is not absolute.
mkdir -p "$dir/home/.local/share"
cp -r "$dir/data/nearsight" "$dir/home/.local/share/"
run env HOME="$dir/home" XDG_DATA_HOME=relative "$game" --records
grep -q "2 runs finished" "$dir/out" || fail "under HOME: $(cat "$dir/out") $(cat "$dir/err")"

printf 'nearsight-records 1\nrun 2026-12-24T10:00:00Z game\nsplit lv1 00:1' >"$dir/data/nearsight/records.txt"
run env XDG_DATA_HOME="$dir/data" "$game" --records
status=$?
[ $status -eq 1 ] || fail "damaged: status $status"
grep -q "records.txt: damaged (line 3: " "$dir/err" || fail "damaged: $(cat "$dir/err")"
[ "$(ls "$dir/data/nearsight")" = "records.txt" ] || fail "damaged: moved by a command that only reads"

run env -u HOME -u XDG_DATA_HOME "$game" --records
status=$?
[ $status -eq 1 ] || fail "no HOME: status $status"
grep -q "no records: neither XDG_DATA_HOME nor HOME is an absolute path" "$dir/err" ||
  fail "no HOME: $(cat "$dir/err")"
echo ok
