#!/usr/bin/env bash
# Running the tests leaves the data and settings of whoever runs them as they were. The tests that
# start the game are run again by CTest, as a developer would run them, from a HOME and XDG
# directories planted the way a player's might be: a damaged records.txt (which the game sets
# aside when it starts on it), a saved fullscreen (which changes how it starts) and empty state,
# cache and runtime directories. They must pass, and the planted tree must come through as it
# was: every name, mode, size and modification time, every file's bytes, and every file's access
# time, set back in the past so that a read alone moves it on (as relatime does). A test that
# escaped its scratch directories would set the records aside, write or read the settings, or
# leave a file behind.
# Usage: real_home_untouched.sh CTEST BUILD_DIR
set -u
ctest=$1
build=$2
# The tests that start the game, in this process or as a program, installed or not (the Debian
# package's starts the same installed game as the prefixes' and takes longest, so it is left out).
game_tests='^(GameRun|ReplayTest)\.|^game\.|^install\.prefixes$'

planted=$(mktemp -d)
log=$planted.log
trap 'rm -rf "$planted" "$log"' EXIT
damaged=$'nearsight-records 1\nrun 2026-12-24T10:00:00Z game\nsplit lv1 00:1'
mkdir -p "$planted/home/.local/share/nearsight" "$planted/home/.config/nearsight" \
  "$planted/data/nearsight" "$planted/state" "$planted/cache" "$planted/runtime"
chmod 700 "$planted/runtime"
printf '%s' "$damaged" >"$planted/home/.local/share/nearsight/records.txt"
printf '%s' "$damaged" >"$planted/data/nearsight/records.txt"
printf 'nearsight-settings 1\nmode fullscreen\n' >"$planted/home/.config/nearsight/settings.txt"

contents() { (cd "$planted" && find . -type f -exec sha256sum {} + | LC_ALL=C sort); }
# Looked at without reading a file: its name, kind, mode, size, modification and access times.
# (Listing a directory moves its own access time, so directories' are left out.)
entries() {
  (cd "$planted" && find . -type d -printf '%y %m %T@ %p\n' -o -printf '%y %m %s %T@ %A@ %p\n' |
    LC_ALL=C sort)
}
contents_before=$(contents)
find "$planted" -type f -exec touch -a -d '2000-01-01 00:00:00' {} +
entries_before=$(entries)

# The data directory set by XDG_DATA_HOME, the settings found under HOME (XDG_CONFIG_HOME unset),
# and nothing of the scratch trees' own marker: as in a developer's shell.
env -u XDG_CONFIG_HOME -u NEARSIGHT_TEST_SCRATCH HOME="$planted/home" \
  XDG_DATA_HOME="$planted/data" XDG_STATE_HOME="$planted/state" \
  XDG_CACHE_HOME="$planted/cache" XDG_RUNTIME_DIR="$planted/runtime" \
  "$ctest" --test-dir "$build" -R "$game_tests" --no-tests=error --parallel 4 \
  --output-on-failure >"$log" 2>&1
status=$?
entries_after=$(entries)
contents_after=$(contents)

faults=0
ran=$(grep -Ec '^ *[0-9]+/[0-9]+ Test +#' "$log")
if [ "$status" -ne 0 ]; then
  cat "$log" >&2
  echo "FAIL: the tests that start the game failed from a planted HOME (status $status)" >&2
  faults=$((faults + 1))
elif [ "$ran" -lt 20 ]; then
  # Too few to have found the planted files, had they looked.
  cat "$log" >&2
  echo "FAIL: only $ran tests ran" >&2
  faults=$((faults + 1))
fi
if [ "$entries_before" != "$entries_after" ] || [ "$contents_before" != "$contents_after" ]; then
  diff <(echo "$entries_before"; echo "$contents_before") \
    <(echo "$entries_after"; echo "$contents_after") >&2
  echo "FAIL: the planted HOME and XDG directories were read or changed (< before, > after)" >&2
  faults=$((faults + 1))
fi
[ "$faults" -eq 0 ] || exit 1
echo "ok: $ran tests that start the game ran from a planted HOME and left it as it was"
