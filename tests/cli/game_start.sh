#!/usr/bin/env bash
# Starts the real game from an installed-style tree (bin/ beside share/nearsight/assets), with one
# thing broken or missing, and checks how it ends. No display is needed: SDL's dummy video driver
# stands in for one. A game that starts is asked to quit with SIGTERM, as a desktop would, once it
# has presented its frames: through the boot screen's 150 into the title when it should run
# whole, a second's worth when it should run silent.
# Usage: game_start.sh CASE GAME ASSETS
set -u
case_name=$1
game=$2
assets=$3
here=$(dirname "$0")
# shellcheck source=presented_frames.sh
. "$here/presented_frames.sh"

tree=$(mktemp -d)
# A part made unreadable for a case is made readable again, so that the tree can be removed.
trap 'chmod -R u+rwX "$tree" 2>/dev/null; rm -rf "$tree"' EXIT
mkdir -p "$tree/bin" "$tree/share/nearsight"
cp "$game" "$tree/bin/nearsight"
cp -r "$assets" "$tree/share/nearsight/assets"
installed=$tree/share/nearsight/assets

# A desktop session has a runtime directory; without one the display libraries complain.
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR=$tree
expect_status=2
pattern=
lines=1
frames=60
# What the game is started under: nothing, or a user without privileges, or a namespace of its own.
runner=()
case $case_name in
  runs) expect_status=0 lines=0 frames=160 ;;
  no_audio_device)
    export SDL_AUDIODRIVER=no_such_driver
    expect_status=0 pattern='no audio.*the game runs silent' ;;
  no_sound_card)
    # ALSA itself, as on a machine without a sound card: its own complaints are not printed.
    export SDL_AUDIODRIVER=alsa ALSA_CARD=nearsight_no_such_card
    expect_status=0 pattern='^nearsight: no audio device .*the game runs silent$' ;;
  no_display)
    unset SDL_VIDEODRIVER DISPLAY WAYLAND_DISPLAY
    pattern='^nearsight: no display: .*xvfb-run' ;;
  missing_sprite)
    rm "$installed/sprites/flag_obj.png"
    pattern='sprites/flag_obj\.png: missing sprite for object flag_obj; build nearsight-make-sprites' ;;
  corrupt_sprite)
    # A PNG header with nothing after it: the size can be read, the picture cannot.
    head -c 40 "$assets/sprites/pl.png" >"$installed/sprites/pl.png"
    pattern='sprites/pl\.png: the sprite is damaged: the file is cut short.*nearsight-make-sprites' ;;
  missing_sound)
    rm "$installed/sounds/keysound.wav"
    pattern='sounds/keysound\.wav: the sound file is missing; build nearsight-make-sounds' ;;
  corrupt_sound)
    echo "not a sound" >"$installed/sounds/music.wav"
    pattern='sounds/music\.wav: cannot read the sound .*nearsight-make-sounds' ;;
  broken_levels)
    rm "$installed/levels/rooms.txt"
    pattern='levels/rooms\.txt: cannot be read' ;;
  broken_last_room)
    # The levels are read beside the window's start; a fault in the last of them still stops
    # the game before its first frame, with the reader's message.
    printf '{"width": 40,\n "height": }\n' >"$installed/levels/end.tmj"
    pattern='^nearsight: .*/assets/levels/end\.tmj: line 2, column 12: bad JSON: ' ;;
  damaged_records)
    # Said at the start, after the first room has been read and before the others are.
    export XDG_DATA_HOME=$tree/data
    mkdir -p "$XDG_DATA_HOME/nearsight"
    echo "not a record" >"$XDG_DATA_HOME/nearsight/records.txt"
    expect_status=0 pattern='records\.txt: damaged' ;;
  broken_last_room_and_damaged_records)
    # What the start did while the last rooms were still to be read is said, then their fault.
    export XDG_DATA_HOME=$tree/data
    mkdir -p "$XDG_DATA_HOME/nearsight"
    echo "not a record" >"$XDG_DATA_HOME/nearsight/records.txt"
    printf '{"width": 40,\n "height": }\n' >"$installed/levels/end.tmj"
    lines=2
    pattern='^nearsight: .*/assets/levels/end\.tmj: line 2, column 12: bad JSON: ' ;;
  broken_levels_no_display)
    # Both at once: the fault in the levels is the one said, as when they were read first.
    unset SDL_VIDEODRIVER DISPLAY WAYLAND_DISPLAY
    echo '{' >"$installed/levels/lv5.tmj"
    pattern='^nearsight: .*/assets/levels/lv5\.tmj: line 2, column 1: bad JSON: ' ;;
  unreadable_levels)
    . "$here/unprivileged.sh"
    unprivileged_prefix
    open_to_nobody "$tree"
    chmod 000 "$installed/levels"
    runner=("${unprivileged[@]}")
    pattern='^nearsight: .*/assets/levels: cannot read the level directory: Permission denied$' ;;
  unreadable_map)
    . "$here/unprivileged.sh"
    unprivileged_prefix
    open_to_nobody "$tree"
    chmod 000 "$installed/levels/lv3.tmj"
    runner=("${unprivileged[@]}")
    pattern='^nearsight: .*/assets/levels/lv3\.tmj: cannot be read: Permission denied$' ;;
  levels_is_a_file)
    rm -r "$installed/levels"
    echo "rom" >"$installed/levels"
    pattern='^nearsight: .*/assets/levels: cannot read the level directory: Not a directory$' ;;
  no_font)
    # A fontconfig that knows no fonts at all, and Debian's own directory of the faces hidden
    # under an empty one in a mount namespace of the game's own.
    printf '<?xml version="1.0"?>\n<fontconfig></fontconfig>\n' >"$tree/fonts.conf"
    export FONTCONFIG_FILE=$tree/fonts.conf
    faces=/usr/share/fonts/truetype/dejavu
    if [ -d "$faces" ]; then
      hide=(sh -c 'mount -t tmpfs nearsight-no-fonts "$0" && exec "$@"' "$faces")
      for namespace in "unshare --mount" "unshare --map-root-user --mount"; do
        if $namespace "${hide[@]}" true 2>/dev/null; then
          read -r -a runner <<<"$namespace"
          runner+=("${hide[@]}")
          break
        fi
      done
      if [ ${#runner[@]} -eq 0 ]; then
        echo "skipped: no mount namespace (unshare) to hide $faces from the game in" >&2
        exit 77
      fi
    fi
    pattern='^nearsight: no font for font0: DejaVu Sans:style=Book is not installed; install fonts-dejavu-core$' ;;
  *) echo "unknown case $case_name" >&2; exit 1 ;;
esac

stderr_file=$tree/stderr
mkdir "$tree/run"
(cd "$tree/run" && run_to_frame "$frames" "$stderr_file" "${runner[@]}" "$tree/bin/nearsight")
status=$?
message=$(cat "$stderr_file")
if [ "$status" -ne "$expect_status" ]; then
  echo "expected exit status $expect_status, got $status; stderr: $message" >&2
  exit 1
fi
if [ "$(wc -l <"$stderr_file")" -ne "$lines" ]; then
  echo "expected $lines line(s) on stderr, got: $message" >&2
  exit 1
fi
if [ -n "$pattern" ] && ! grep -Eq -- "$pattern" "$stderr_file"; then
  echo "stderr does not match /$pattern/: $message" >&2
  exit 1
fi
echo "ok: status $status; $message"
