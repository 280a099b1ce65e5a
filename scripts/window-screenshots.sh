#!/usr/bin/env bash
# Makes the README's pictures of the real window: the controls card over the first title, and the
# pause menu over lv1, in docs/screenshots/ (controls-card.png, pause-menu.png). The game runs
# under Xvfb and is worked by real key presses, as the test game.menu_window runs it (it is that
# test, keeping its pictures). Then the completion screen's results and the records view
# (completion-results.png, records-view.png), kept by the tests game.timekeeping_window runs.
# Needs xvfb, xdotool and imagemagick; builds the game and the tests into build/ (or
# $NEARSIGHT_BUILD_DIR) first.
#
#   bash scripts/window-screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${NEARSIGHT_BUILD_DIR:-build}
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${NEARSIGHT_BUILD_TYPE:-RelWithDebInfo}
fi
cmake --build "$build_dir" --target nearsight nearsight_tests --parallel "${NEARSIGHT_JOBS:-$(nproc)}"
out=${OUT_DIR:-docs/screenshots}
SHOTS=$out bash tests/cli/menu_window.sh "$build_dir/nearsight"
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
NEARSIGHT_TIMEKEEPING_X=1 NEARSIGHT_SHOTS=$shots xvfb-run -a -s "-screen 0 1600x900x24 -nolisten tcp" \
  "$build_dir/tests/nearsight_tests" --gtest_filter='TimekeepingWindow.*' >/dev/null
cp "$shots/completion-results.png" "$shots/records-view.png" "$out/"
