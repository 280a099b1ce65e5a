#!/usr/bin/env bash
# Installs the game into two prefixes and starts each copy from a working directory of no
# concern to it: the game finds its assets beside its own executable, wherever the prefix is.
# The second prefix is moved after the install, to a path with a space in it, and its game is
# started through a symbolic link from another directory, as from a user's own bin/.
# Usage: install_prefixes.sh CMAKE BUILD_DIR SOURCE_DIR
set -u
cmake=$1
build=$2
source=$3
here=$(dirname "$0")

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# shellcheck source=installed_game.sh
. "$here/installed_game.sh"

one=$tmp/one
two="$tmp/moved prefix"
for prefix in "$one" "$tmp/two"; do
  if ! "$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
    echo "cmake --install $build --prefix $prefix failed: $(cat "$tmp/install.log")" >&2
    exit 1
  fi
done
mv "$tmp/two" "$two"
check_tree "$one" "$source"
check_tree "$two" "$source"

mkdir "$tmp/elsewhere" "$tmp/links"
ln -s "$two/bin/nearsight" "$tmp/links/nearsight"
# Both at once: each plays until it is asked to quit.
PATH="$one/bin:$PATH" run_game "$tmp/elsewhere" "$tmp/one.stderr" nearsight &
one_run=$!
run_game "$tmp/elsewhere" "$tmp/two.stderr" "$tmp/links/nearsight" &
two_run=$!
status=0
wait "$one_run" || status=$?
expect_quiet_run "$one/bin/nearsight, found on the PATH" "$status" "$tmp/one.stderr"
status=0
wait "$two_run" || status=$?
expect_quiet_run "$tmp/links/nearsight, a link to $two/bin/nearsight" "$status" "$tmp/two.stderr"

expect_installed_levels "$one/bin/nearsight" "$tmp/elsewhere" "$one/bin/nearsight" "$one"
expect_installed_levels "$tmp/links/nearsight" "$tmp/elsewhere" "$tmp/links/nearsight" "$two"

if [ "$faults" -ne 0 ]; then
  echo "$faults faults in the installed games" >&2
  exit 1
fi
echo "ok: installed into $one and $two, each game found its own assets"
