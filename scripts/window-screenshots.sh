#!/usr/bin/env bash
# Makes the README's pictures of the real window: the controls card over the first title, and the
# pause menu over lv1, in docs/screenshots/ (controls-card.png, pause-menu.png). The game runs
# under Xvfb and is worked by real key presses, as the test game.menu_window runs it (it is that
# test, keeping its pictures). Needs xvfb, xdotool and imagemagick; builds the game into build/
# (or $NEARSIGHT_BUILD_DIR) first.
#
#   bash scripts/window-screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${NEARSIGHT_BUILD_DIR:-build}
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${NEARSIGHT_BUILD_TYPE:-RelWithDebInfo}
fi
cmake --build "$build_dir" --target nearsight --parallel "${NEARSIGHT_JOBS:-$(nproc)}"
SHOTS=${OUT_DIR:-docs/screenshots} bash tests/cli/menu_window.sh "$build_dir/nearsight"
