#!/usr/bin/env bash
# Builds the Debian package with CPack into a directory of its own, checks its control fields and
# its files, unpacks it into a scratch root and starts the game from there.
# Usage: deb_package.sh CPACK BUILD_DIR SOURCE_DIR VERSION
set -u
cpack=$1
build=$2
source=$3
version=$4
here=$(dirname "$0")

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# shellcheck source=installed_game.sh
. "$here/installed_game.sh"

# CPack stages and writes into the scratch directory, so that nothing lands in the build tree.
out=$tmp/out
mkdir "$out"
if ! (cd "$out" && "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$out") \
  >"$tmp/cpack.log" 2>&1; then
  echo "cpack failed: $(cat "$tmp/cpack.log")" >&2
  exit 1
fi
deb=$out/nearsight_${version}_$(dpkg --print-architecture).deb
if [ ! -f "$deb" ]; then
  echo "no $deb; cpack made: $(cd "$out" && ls)" >&2
  exit 1
fi

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = nearsight ] || fault "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fault "Version: $(field Version), not $version"
[ "$(field Section)" = games ] || fault "Section: $(field Section)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
  fault "Architecture: $(field Architecture)"
field Maintainer | grep -Eq '^[^<]+ <[^@>]+@[^>]+>$' || fault "Maintainer: $(field Maintainer)"
# A summary line, then a long description of at least a few lines, none wider than a terminal.
description=$(field Description)
summary=$(head -n 1 <<<"$description")
[ -n "$summary" ] && [ "${#summary}" -le 80 ] || fault "Description: summary \"$summary\""
[ "$(tail -n +2 <<<"$description" | grep -c '^ [^ ]')" -ge 3 ] ||
  fault "Description: no long description: $description"
awk 'length > 80 { exit 1 }' <<<"$description" || fault "Description: lines over 80 columns"

# The package names, without their versions.
depends=$(field Depends | tr ',' '\n' | sed -E 's/^ *//; s/ .*//')
for package in libsdl2-2.0-0 libpng16-16 libsdl2-ttf-2.0-0 \
  libfontconfig1 libc6 fonts-dejavu-core; do
  grep -qx -- "$package" <<<"$depends" || fault "Depends: no $package in: $(field Depends)"
done
# The game mixes its sounds itself, on SDL's audio: SDL2_mixer and what it loads are not needed.
if grep -qx -- libsdl2-mixer-2.0-0 <<<"$depends"; then
  fault "Depends: libsdl2-mixer-2.0-0, which the game does not link: $(field Depends)"
fi

# What apt would install: the installed tree under /usr and nothing anywhere else.
listed=$(diff <(expected_files "$source" | sed 's|^|usr/|') \
  <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./||' | LC_ALL=C sort))
[ -z "$listed" ] || fault "the package's files differ (< expected, > in the package): $listed"

root=$tmp/root
dpkg-deb -x "$deb" "$root"
check_tree "$root/usr" "$source"
if readelf -S "$root/usr/bin/nearsight" | grep -q '\.debug_info'; then
  fault "usr/bin/nearsight: carries debugging symbols"
fi

mkdir "$tmp/elsewhere"
status=0
run_game "$tmp/elsewhere" "$tmp/run.stderr" "$root/usr/bin/nearsight" || status=$?
expect_quiet_run "$root/usr/bin/nearsight" "$status" "$tmp/run.stderr"
expect_installed_levels "$root/usr/bin/nearsight" "$tmp/elsewhere" "$root/usr/bin/nearsight" \
  "$root/usr"

if [ "$faults" -ne 0 ]; then
  echo "$faults faults in the package" >&2
  exit 1
fi
echo "ok: $(basename "$deb"), Depends: $(field Depends)"
