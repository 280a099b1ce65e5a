#!/usr/bin/env bash
# The runner on a level directory that cannot be read: a copy of a good one with the directory
# itself, or one map in it, made unreadable (to a user other than root), or a file where the
# directory should be. It must stop with one message naming the file, and exit status 2.
# Usage: level_dir_fault.sh CASE SIM GOOD_LEVELS
set -u
case_name=$1
sim=$2
good=$3
. "$(dirname "$0")/unprivileged.sh"

tree=$(mktemp -d)
# A part made unreadable for a case is made readable again, so that the tree can be removed.
trap 'chmod -R u+rwX "$tree" 2>/dev/null; rm -rf "$tree"' EXIT
# The runner is copied in, so that the user nobody can run it wherever the build is.
cp "$sim" "$tree/nearsight-sim"
cp -r "$good" "$tree/levels"
levels=$tree/levels
runner=()
case $case_name in
  unreadable_directory)
    unprivileged_prefix
    open_to_nobody "$tree"
    chmod 000 "$levels"
    runner=("${unprivileged[@]}")
    pattern='levels: cannot read the level directory: Permission denied$' ;;
  unreadable_map)
    unprivileged_prefix
    open_to_nobody "$tree"
    chmod 000 "$levels/rom.tmj"
    runner=("${unprivileged[@]}")
    pattern='levels/rom\.tmj: cannot be read: Permission denied$' ;;
  directory_is_a_file)
    rm -r "$levels"
    echo "rom" >"$levels"
    pattern='levels: cannot read the level directory: Not a directory$' ;;
  *) echo "unknown case $case_name" >&2; exit 1 ;;
esac

"${runner[@]}" "$tree/nearsight-sim" --levels "$levels" --frames 1 >/dev/null 2>"$tree/stderr"
status=$?
message=$(cat "$tree/stderr")
if [ "$status" -ne 2 ]; then
  echo "expected exit status 2, got $status; stderr: $message" >&2
  exit 1
fi
if [ "$(wc -l <"$tree/stderr")" -ne 1 ] || ! grep -Eq -- "$pattern" "$tree/stderr"; then
  echo "expected one line matching /$pattern/, got: $message" >&2
  exit 1
fi
echo "ok: $message"
