#!/usr/bin/env bash
# A screenshot of the real Tiled editing a shipped map with the repository's Tiled project, for
# the README: Tiled under Xvfb with a session of its own that opens the project and the map, one
# object selected so that its class and parameters show, captured with ImageMagick's import.
# Needs the packages tiled, xvfb, xdotool and imagemagick.
#   tools/tiled/screenshot.sh OUT.png [MAP [X Y]]
# MAP is a map of assets/levels (default lv6), X Y the top-left corner of the object to select
# in room pixels (default the spike that starts downward, instance 47).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(realpath -m "$1")
map=${2:-lv6}
object_x=${3:-640}
object_y=${4:-448}
width=1920
height=1080
scale=0.75

scratch=$(mktemp -d)
xvfb_pid=
tiled_pid=
cleanup() {
  [ -n "$tiled_pid" ] && kill "$tiled_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

# A copy of the level directory, where Tiled may write its session; the map's view centred.
cp -r "$root/assets/levels" "$scratch/levels"
read -r room_width room_height < <(python3 -c '
import json, sys
m = json.load(open(sys.argv[1]))
print(m["width"] * m["tilewidth"], m["height"] * m["tileheight"])' "$scratch/levels/$map.tmj")
cat >"$scratch/levels/nearsight.tiled-session" <<JSON
{
    "activeFile": "$map.tmj",
    "expandedProjectPaths": ["."],
    "fileStates": {"$map.tmj": {"scale": $scale, "selectedLayer": 0,
                   "viewCenter": {"x": $((room_width / 2)), "y": $((room_height / 2))}}},
    "openFiles": ["$map.tmj"],
    "project": "nearsight.tiled-project"
}
JSON
home=$scratch/home
mkdir -p "$home/.config/mapeditor.org"
chmod 700 "$home"
# No news or update checks (nothing is fetched), no donation dialog, the session restored.
cat >"$home/.config/mapeditor.org/tiled.conf" <<CONF
[Install]
CheckForUpdates=false
DisplayNews=false
DonationDialogTime=2099-01-01
FirstRun=2026-01-01
RunCount=1

[Project]
LastSession=$scratch/levels/nearsight.tiled-session

[Startup]
RestorePreviousSession=true
CONF

# Xvfb picks a display no one uses and says which, so Tiled cannot end up on another's screen.
Xvfb -displayfd 3 -screen 0 "${width}x${height}x24" -nolisten tcp 3>"$scratch/display" \
  >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$scratch/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$scratch/display")
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
env -u QT_QPA_PLATFORM HOME="$home" XDG_RUNTIME_DIR="$home" tiled >"$scratch/tiled.log" 2>&1 &
tiled_pid=$!
window=$(xdotool search --sync --onlyvisible --name "$map.tmj" | head -n 1)
xdotool windowmove "$window" 0 0 windowsize "$window" "$width" "$height"
sleep 2
# The map whole in the view, at the view's new size (View > Zoom > Fit Map in View); there is
# no window manager to give the keyboard to Tiled, so a click on the view's empty right part
# does.
xdotool mousemove $((width * 80 / 100)) $((height * 70 / 100)) click 1
sleep 0.5
xdotool key ctrl+slash
sleep 2
import -window root "$scratch/before.png"

# Where the map is on the screen: the box of the walls' lit colour, which the border walls of
# every level span, left of the docks on the right (the tileset shows walls too); then a click
# on the object's middle selects it.
read -r left top right bottom < <(convert "$scratch/before.png" -crop "$((width * 84 / 100))x$height+0+0" \
  +repage -fill black +opaque '#64908a' \
  -fill white -opaque '#64908a' -trim -format '%X %Y %w %h' info: |
  sed 's/+//g' | awk '{print $1, $2, $1 + $3, $2 + $4}')
click_x=$(python3 -c "print(round($left + ($object_x + 16) * ($right - $left) / $room_width))")
click_y=$(python3 -c "print(round($top + ($object_y + 16) * ($bottom - $top) / $room_height))")
xdotool mousemove "$click_x" "$click_y" click 1
xdotool mousemove "$width" "$height"
sleep 2
import -window root "$out"
echo "tiled screenshot: $out ($map, object at $object_x, $object_y)"
