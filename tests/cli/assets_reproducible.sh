#!/usr/bin/env bash
# The committed sprites, icons and sounds are exactly what our tools make: runs each tool into a
# fresh directory and compares, file by file, with the asset directory it writes for. Names every
# file that differs, every file the tool makes that is not committed, and every committed file the
# tool no longer makes. The PNG bytes come from the libpng and zlib that SDL_image saves with, so
# a sprite can differ in its bytes on a system with another zlib while its pixels are the same:
# the committed files are made on Debian 12, as CI is.
# Usage: assets_reproducible.sh ASSETS_DIR SPRITE_TOOL SOUND_TOOL
set -u
assets=$1
sprite_tool=$2
sound_tool=$3

made=$(mktemp -d)
trap 'rm -rf "$made"' EXIT

faults=0
fault() {
  echo "$*" >&2
  faults=$((faults + 1))
}

# The file names in a directory, one a line, sorted; nothing for a directory that is not there.
names() {
  if [ -d "$1" ]; then
    find "$1" -mindepth 1 -maxdepth 1 -printf '%f\n' | LC_ALL=C sort
  fi
}

# check KIND TOOL [OPTION...]: runs TOOL OPTION... DIR and compares DIR with $assets/KIND.
check() {
  local kind=$1 tool=$2
  shift 2
  local options=("$@")
  local committed=$assets/$kind fresh=$made/$kind
  local command
  command="$(basename "$tool")${options[*]+ ${options[*]}}"
  if ! "$tool" "${options[@]}" "$fresh" >"$made/$kind.log" 2>&1; then
    fault "$command $fresh failed: $(cat "$made/$kind.log")"
    return
  fi
  local name
  while IFS= read -r name; do
    if [ ! -e "$committed/$name" ]; then
      fault "$kind/$name: made by $command but not committed; add it to $committed"
    elif ! cmp -s "$committed/$name" "$fresh/$name"; then
      fault "$kind/$name: differs from what $command makes" \
        "($(cmp "$committed/$name" "$fresh/$name" 2>&1 | head -n 1));" \
        "regenerate with $command $committed"
    fi
  done < <(names "$fresh")
  while IFS= read -r name; do
    if [ ! -e "$fresh/$name" ]; then
      fault "$kind/$name: committed but not made by $command; remove it or make it"
    fi
  done < <(names "$committed")
  echo "$kind: $(names "$fresh" | wc -l) files made, $(names "$committed" | wc -l) committed"
}

check sprites "$sprite_tool"
check icons "$sprite_tool" --icons
check sounds "$sound_tool"
if [ "$faults" -ne 0 ]; then
  echo "$faults asset files are not what the tools make" >&2
  exit 1
fi
echo "ok: every committed sprite, icon and sound is what the tools make"
