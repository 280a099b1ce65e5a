# Checks shared by the tests of an installed game, sourced by install_prefixes.sh and
# deb_package.sh. A check that fails calls `fault`, which counts it in `faults` for the sourcing
# script's verdict; the games are started with no display or sound card, through SDL's dummy
# drivers, and asked to quit with SIGTERM as a desktop would.

faults=0
fault() {
  echo "$*" >&2
  faults=$((faults + 1))
}

# What the level directory holds for the source tree only (cmake/install.cmake leaves it out):
# the routes the solutions are made from, the folder's notes, an author's Tiled session.
source_only_levels='routes/|README\.md$|\.tiled-session$'

# The files an install puts under its prefix, relative to it, sorted: the game, the assets it
# reads, the desktop entry, one icon a size the sprite tool draws, and the docs. Nothing else,
# so no tool, test or benchmark.
expected_files() {
  local source=$1 kind icon size
  {
    echo bin/nearsight
    echo share/applications/nearsight.desktop
    echo share/doc/nearsight/README.md
    echo share/doc/nearsight/copyright
    for kind in levels sprites sounds; do
      find "$source/assets/$kind" -type f -printf "share/nearsight/assets/$kind/%P\n"
    done | grep -Ev "^share/nearsight/assets/levels/($source_only_levels)"
    for icon in "$source"/assets/icons/nearsight-*.png; do
      size=${icon##*/nearsight-}
      size=${size%.png}
      echo "share/icons/hicolor/${size}x${size}/apps/nearsight.png"
    done
  } | LC_ALL=C sort
}

# A PNG's width and height, from its header: "48 48".
png_size() {
  local bytes
  read -r -a bytes < <(od -An -tu1 -j16 -N8 "$1")
  echo "$(((bytes[0] << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3]))" \
    "$(((bytes[4] << 24) | (bytes[5] << 16) | (bytes[6] << 8) | bytes[7]))"
}

# check_tree PREFIX SOURCE: the installed tree under PREFIX is what the source tree says.
check_tree() {
  local prefix=$1 source=$2 kind listed
  listed=$(diff <(expected_files "$source") \
    <(cd "$prefix" && find . -type f -printf '%P\n' -o -type l -printf '%P\n' | LC_ALL=C sort))
  if [ -n "$listed" ]; then
    fault "$prefix: installed files differ from the expected ones (< expected, > installed):" \
      "$listed"
  fi
  [ -x "$prefix/bin/nearsight" ] || fault "$prefix/bin/nearsight: not an executable"
  for kind in levels sprites sounds; do
    if ! diff -r -x routes -x README.md -x '*.tiled-session' "$source/assets/$kind" \
      "$prefix/share/nearsight/assets/$kind" >/dev/null; then
      fault "$prefix/share/nearsight/assets/$kind: not the same as $source/assets/$kind"
    fi
  done

  local entry=$prefix/share/applications/nearsight.desktop
  if [ -f "$entry" ]; then
    local complaints
    if ! complaints=$(desktop-file-validate "$entry" 2>&1) || [ -n "$complaints" ]; then
      fault "$entry: desktop-file-validate: $complaints"
    fi
    grep -qx 'Exec=nearsight' "$entry" || fault "$entry: does not start nearsight from the PATH"
    grep -qx 'Icon=nearsight' "$entry" || fault "$entry: does not name the icon nearsight"
  fi

  local icon dir size
  for dir in 48x48 256x256; do
    [ -f "$prefix/share/icons/hicolor/$dir/apps/nearsight.png" ] || fault "no $dir icon"
  done
  for icon in "$prefix"/share/icons/hicolor/*/apps/nearsight.png; do
    [ -f "$icon" ] || continue
    dir=${icon%/apps/nearsight.png}
    dir=${dir##*/}
    size=$(png_size "$icon")
    if [ "$size" != "${dir%x*} ${dir#*x}" ]; then
      fault "$icon: a picture of $size pixels in the $dir directory"
    fi
    cmp -s "$icon" "$source/assets/icons/nearsight-${dir%x*}.png" ||
      fault "$icon: not the committed nearsight-${dir%x*}.png"
  done
}

# shellcheck source=presented_frames.sh
. "$(dirname "${BASH_SOURCE[0]}")/presented_frames.sh"

# run_game WORKDIR STDERR GAME: starts GAME from a directory of its own in WORKDIR, lets it run
# for a second's worth of frames, asks it to quit; the game's status is the function's.
run_game() {
  local workdir=$1 stderr_file=$2 game=$3 run
  run=$(mktemp -d "$workdir/run.XXXXXX")
  (
    cd "$run" &&
      SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR=$workdir \
        run_to_frame 60 "$stderr_file" "$game"
  )
}

# expect_quiet_run LABEL STATUS STDERR: a run that played until asked to quit, and said nothing.
expect_quiet_run() {
  local label=$1 status=$2 stderr_file=$3
  if [ "$status" -ne 0 ] || [ -s "$stderr_file" ]; then
    fault "$label: expected exit status 0 and nothing on stderr, got $status: $(cat "$stderr_file")"
  fi
}

# expect_installed_levels LABEL WORKDIR GAME PREFIX: with a level broken in the installed copy
# only, the game stops on it and names it under PREFIX, so it reads the installed assets and
# not the source tree's, whose levels are whole.
expect_installed_levels() {
  local label=$1 workdir=$2 game=$3 prefix=$4
  local level
  level="$(cd -P "$prefix" && pwd)/share/nearsight/assets/levels/lv1.tmj"
  echo '{ "layers": [' >"$level"
  local stderr_file=$workdir/broken_level.stderr status=0
  run_game "$workdir" "$stderr_file" "$game" || status=$?
  if [ "$status" -ne 2 ] || ! grep -qF -- "nearsight: $level: " "$stderr_file" ||
    [ "$(wc -l <"$stderr_file")" -ne 1 ]; then
    fault "$label: expected exit status 2 and one line naming $level, got $status:" \
      "$(cat "$stderr_file")"
  fi
}
