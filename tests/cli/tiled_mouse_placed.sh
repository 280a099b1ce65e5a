#!/usr/bin/env bash
# An object moved with the mouse in the real Tiled, as an author does: at the zoom that fits the
# map in the window (81% here) a drag lands between pixels, and Tiled saves the position as it is
# (x 1049.333...). The check then warns of it, once for the map, and the game plays the object on
# its nearest whole pixel; the same drag with View > Snapping > Snap to Pixels on, as the README's
# step 3 says, saves whole pixels.
#   tiled_mouse_placed.sh LEVELS_DIR RUNNER
# Skipped (77) without tiled, Xvfb, xdotool or ImageMagick.
set -uo pipefail
levels=$1
runner=$2
for tool in tiled Xvfb xdotool import convert python3; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done
width=1920
height=1080

scratch=$(mktemp -d)
xvfb_pid=
tiled_pid=
stop_tiled() {
  if [ -n "$tiled_pid" ]; then
    kill "$tiled_pid" 2>/dev/null
    wait "$tiled_pid" 2>/dev/null
    tiled_pid=
  fi
}
cleanup() {
  stop_tiled
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# Waits for a condition, a tenth of a second at a time, for at most 30 seconds.
await() {
  for _ in $(seq 300); do
    if eval "$1"; then return 0; fi
    sleep 0.1
  done
  fail "timed out waiting for: $1"
}

home=$scratch/home
mkdir -p "$home/.config/mapeditor.org"
chmod 700 "$home"
Xvfb -displayfd 3 -screen 0 "${width}x${height}x24" -nolisten tcp 3>"$scratch/display" \
  >/dev/null 2>&1 &
xvfb_pid=$!
await '[ -s "$scratch/display" ]'
export DISPLAY=:$(cat "$scratch/display")
await 'xdotool getmouselocation >/dev/null 2>&1'

# The player of lv1 (at 68, 36 in the room) dragged 100 screen pixels right along the top
# corridor, in a copy of the levels, with Tiled's snapping as `snap` says; prints the position
# Tiled saved (its bottom-left corner, as Tiled keeps a tile object's).
drag_player() {
  local snap=$1 pack=$scratch/pack-$1
  # A pack of the first level alone, as a new author's might be.
  cp -r "$levels" "$pack"
  find "$pack" -maxdepth 1 -name '*.tmj' ! -name lv1.tmj ! -name rom.tmj ! -name title.tmj \
    ! -name end.tmj -delete
  printf 'rom\ntitle\nlv1\nend\n' >"$pack/rooms.txt"
  cat >"$pack/nearsight.tiled-session" <<JSON
{
    "activeFile": "lv1.tmj",
    "expandedProjectPaths": ["."],
    "fileStates": {"lv1.tmj": {"scale": 1, "selectedLayer": 0,
                   "viewCenter": {"x": 640, "y": 400}}},
    "openFiles": ["lv1.tmj"],
    "project": "nearsight.tiled-project"
}
JSON
  cat >"$home/.config/mapeditor.org/tiled.conf" <<CONF
[Install]
CheckForUpdates=false
DisplayNews=false
DonationDialogTime=2099-01-01
FirstRun=2026-01-01
RunCount=1

[Interface]
SnapToPixels=$snap

[Project]
LastSession=$pack/nearsight.tiled-session

[Startup]
RestorePreviousSession=true
CONF
  # Tiled's settings, session and caches in the scratch home, whatever the test's own are.
  env -u QT_QPA_PLATFORM HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
    XDG_STATE_HOME="$home/.local/state" XDG_RUNTIME_DIR="$home" \
    tiled >"$scratch/tiled-$snap.log" 2>&1 &
  tiled_pid=$!
  local window
  window=$(xdotool search --sync --onlyvisible --name "lv1.tmj" | head -n 1)
  xdotool windowmove "$window" 0 0 windowsize "$window" "$width" "$height"
  # The whole map in the view (View > Zoom > Fit Map in View, which here is 81%): with no window
  # manager to give Tiled the keyboard, a click on the view's empty right part does. The map is
  # drawn once its walls show in their lit colour, left of the docks (whose tileset shows walls).
  sleep 1
  xdotool mousemove $((width * 80 / 100)) $((height * 70 / 100)) click 1
  xdotool key ctrl+slash
  local shot=$scratch/screen-$snap.png box=""
  for _ in $(seq 100); do
    sleep 0.2
    import -window root "$shot" 2>/dev/null
    box=$(convert "$shot" -crop "$((width * 84 / 100))x$height+0+0" +repage \
      -fill black +opaque '#64908a' -fill white -opaque '#64908a' -trim -format '%X %Y %w %h' \
      info: 2>/dev/null | sed 's/+//g')
    read -r left top w h <<<"$box"
    [ -n "$box" ] && [ "${w:-0}" -gt 900 ] && break
  done
  read -r left top w h <<<"$box"
  [ "${w:-0}" -gt 900 ] || fail "Tiled did not show lv1 whole"
  # The player's middle on the screen; the view's scale is the walls' box over the room's width.
  local x y
  x=$(python3 -c "print(round($left + (68 + 12) * $w / 1280))")
  y=$(python3 -c "print(round($top + (36 + 12) * $h / 800))")
  # Select Objects (S), then press on the player, drag it, let go, and save (Ctrl+S).
  xdotool mousemove "$x" "$y" click 1
  xdotool key s
  sleep 0.3
  xdotool mousemove "$x" "$y" mousedown 1
  for step in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove $((x + 10 * step)) "$y"
    sleep 0.05
  done
  xdotool mouseup 1
  sleep 0.5
  xdotool key ctrl+s
  await "python3 -c 'import json,sys; m=json.load(open(sys.argv[1])); sys.exit(0 if any(o.get(\"id\")==42 and o[\"x\"]!=68 for l in m[\"layers\"] for o in l.get(\"objects\",[])) else 1)' '$pack/lv1.tmj' 2>/dev/null"
  stop_tiled
  python3 -c '
import json, sys
m = json.load(open(sys.argv[1]))
for layer in m["layers"]:
    for o in layer.get("objects", []):
        if o.get("id") == 42:
            print(repr(o["x"]), repr(o["y"]))' "$pack/lv1.tmj"
}

read -r free_x free_y < <(drag_player false)
echo "dragged with no snapping: saved at x $free_x, y $free_y"
python3 -c "import sys; x = float(sys.argv[1]); sys.exit(0 if x != int(x) else 1)" "$free_x" ||
  fail "the drag landed on a whole pixel ($free_x): the case is not tried"

# The check: one warning for the map, naming the object and how to snap; nothing else.
out=$("$runner" --check "$scratch/pack-false" --budget 10000000 2>"$scratch/err")
status=$?
cat "$scratch/err"
echo "$out"
[ "$status" -eq 1 ] || fail "the check's exit status is $status, not 1 (warnings only)"
[ "$(wc -l <"$scratch/err")" -eq 1 ] || fail "not one line on stderr"
grep -Fq 'lv1.tmj: 1 object stands off the pixel grid (the first, object 42 (layer "objects"), at x' \
  "$scratch/err" || fail "the warning does not name object 42"
grep -q 'View > Snapping > Snap to Pixels' "$scratch/err" || fail "the warning does not say how to snap"
grep -q 'room "lv1": the flag is reached in' <<<"$out" || fail "the level is not proved playable"
# The game plays it on its nearest whole pixel: the runner's first frame has the player there.
expected_x=$(python3 -c "import math,sys; print(math.floor(float(sys.argv[1]) + 0.5))" "$free_x")
expected_y=$(python3 -c "import math,sys; print(math.floor(float(sys.argv[1]) - 24 + 0.5))" "$free_y")
"$runner" --levels "$scratch/pack-false" --room lv1 --frames 1 --trace - 2>/dev/null |
  python3 -c '
import json, sys
frame = json.loads(sys.stdin.readline())
player = [i for i in frame["instances"] if i["obj"] == "pl"][0]
want = (int(sys.argv[1]), int(sys.argv[2]))
print("the game places the player at", (player["x"], player["y"]))
sys.exit(0 if (player["x"], player["y"]) == want else 1)' "$expected_x" "$expected_y" ||
  fail "the game does not place the player at ($expected_x, $expected_y)"

read -r snap_x snap_y < <(drag_player true)
echo "dragged with Snap to Pixels: saved at x $snap_x, y $snap_y"
python3 -c "import sys; x, y = float(sys.argv[1]), float(sys.argv[2]); sys.exit(0 if x == int(x) and y == int(y) else 1)" \
  "$snap_x" "$snap_y" || fail "with Snap to Pixels the drag saved ($snap_x, $snap_y)"
echo ok
