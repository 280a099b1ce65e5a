#!/usr/bin/env bash
# Every shipped map is what the level tool makes of its drawing, so a drawing edited without
# regenerating its map (or a map edited by hand) is caught.
#   level_sources_match.sh REPO_ROOT
set -euo pipefail
root=$1
status=0
count=0
for source in "$root"/tools/level_sources/*.txt; do
  name=$(basename "$source" .txt)
  map="$root/assets/levels/$name.tmj"
  count=$((count + 1))
  if [ ! -f "$map" ]; then
    echo "$source: no map $map" >&2
    status=1
  elif ! python3 "$root/tools/ascii_level.py" "$source" | cmp -s - "$map"; then
    echo "$map differs from what tools/ascii_level.py makes of $source;" \
      "regenerate it: python3 tools/ascii_level.py $source > $map" >&2
    status=1
  fi
done
if [ "$count" -eq 0 ]; then
  echo "no drawings in $root/tools/level_sources" >&2
  exit 1
fi
echo "$count drawings checked"
exit $status
