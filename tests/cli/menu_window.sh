#!/usr/bin/env bash
# The real game in a real window on an X server of its own (Xvfb), worked by key presses that go
# through the X server as a player's do (xdotool): the controls card on the first start, 30 taps
# of 5 to 15 ms on the right arrow and 30 pressed and let go at once, each moving the avatar
# (counted in the game's --record pad script: one move a tap), Escape opening the pause menu, and Quit in it ending the game with
# status 0. With SHOTS=DIR it keeps pictures of the window with the card and with the pause menu
# (controls-card.png, pause-menu.png).
#   menu_window.sh GAME
# Skipped (status 77) where Xvfb, xdotool or ImageMagick is missing.
set -u
game=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" != --inside ] && [ "${MENU_WINDOW_INSIDE:-}" != 1 ]; then
  for tool in xvfb-run xdotool import python3; do
    if ! command -v "$tool" >/dev/null; then
      echo "menu_window: skipped: $tool is not installed"
      exit 77
    fi
  done
  MENU_WINDOW_INSIDE=1 exec xvfb-run -a -s "-screen 0 1600x900x24 -nolisten tcp" \
    bash "$0" "$@"
fi

scratch=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "menu_window: $*" >&2
  [ -s "$scratch/err" ] && sed 's/^/  game: /' "$scratch/err" >&2
  exit 1
}

export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data
export XDG_RUNTIME_DIR=$scratch SDL_AUDIODRIVER=dummy
mkdir -p "$HOME"
"$game" --record "$scratch/run.txt" 2>"$scratch/err" &
pid=$!
wid=$(timeout 30 xdotool search --sync --name '^Nearsight$' | head -1)
[ -n "$wid" ] || fail "no window"

# Waits, looking at the window a few times a second, until a menu's panel is up (or, with
# `gone`, down again); 20 s at most.
panel() {
  local want=$1
  for _ in $(seq 100); do
    if import -window "$wid" -depth 8 ppm:- 2>/dev/null |
      python3 "$here/window_look.py" 100,144,138 700 2>/dev/null
    then
      [ "$want" = up ] && return 0
    else
      [ "$want" = gone ] && return 0
    fi
    kill -0 "$pid" 2>/dev/null || fail "the game ended"
    sleep 0.2
  done
  fail "no panel $want"
}
shot() {
  [ -n "${SHOTS:-}" ] || return 0
  mkdir -p "$SHOTS"
  import -window "$wid" "$SHOTS/$1"
}

# The title comes after the boot screen, and the card over it.
panel up
shot controls-card.png
# A start press closes the card and starts the run.
xdotool key --window "$wid" Return
panel gone
# Wait for lv1 to be entered; the recording says nothing until then, so a tap is all it sees.
sleep 0.5
taps=30
for i in $(seq "$taps"); do
  length=$(printf '0.%03d' $((5 + i % 11)))
  xdotool keydown --window "$wid" Right sleep "$length" keyup --window "$wid" Right
  sleep 0.08
done
# And as many pressed and let go at once, as `xdotool key` does: always between two frames.
for i in $(seq "$taps"); do
  xdotool key --window "$wid" Right
  sleep 0.08
done
taps=$((2 * taps))
xdotool key --window "$wid" Escape
panel up
shot pause-menu.png
# From Resume, up goes round to Quit.
xdotool key --window "$wid" Up
sleep 0.2
xdotool key --window "$wid" Return
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
wait "$pid"
status=$?
pid=
[ "$status" = 0 ] || fail "exit status $status, not 0"

# The keyboard's slot is 0 (no gamepads); a tap is one line of its first step of ease, 0.27.
moves=$(grep -c '^[0-9]* 0 0.27 0$' "$scratch/run.txt")
if [ "$moves" != "$taps" ]; then
  fail "$moves of $taps taps moved the avatar: $(grep -v '^#' "$scratch/run.txt" | head -40)"
fi
[ -s "$scratch/err" ] && fail "the game said something"
echo "menu_window: card, $taps of $taps taps, pause menu, quit: as they should be"
