#!/usr/bin/env bash
# Builds the browser version (scripts/web.sh) and runs its tests in Debian's Chromium, headless,
# driven by puppeteer-core from the npm registry. The test programs' own state (node_modules, the
# desktop build of the smoke program) stays in the build directory too.
#
#   bash scripts/web-test.sh     NEARSIGHT_JOBS caps the parallel jobs, as for scripts/web.sh
set -euo pipefail
cd "$(dirname "$0")/.."
out=${NEARSIGHT_WEB_BUILD_DIR:-build-web}

# The desktop's own packages too: the runner's screenshots and the desktop build of the page's
# program are what the page is compared with.
bash scripts/install-deps.sh chromium build-essential cmake ninja-build pkg-config \
  libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev libfontconfig-dev \
  fonts-dejavu-core nlohmann-json3-dev libcli11-dev libsimdjson-dev
if ! command -v npm >/dev/null 2>&1; then bash scripts/install-deps.sh npm; fi
bash scripts/web.sh
out=$(cd "$out" && pwd)
jobs=${NEARSIGHT_JOBS:-$(nproc)}

# nearsight-sim and nearsight-page from the desktop build directory ($NEARSIGHT_BUILD_DIR, or
# build/ once it exists); without one, from a build of their own in the browser build directory,
# with neither tests nor benchmarks, so that build/ is left for scripts/build.sh to configure.
native_build=${NEARSIGHT_BUILD_DIR:-build}
if [ -z "${NEARSIGHT_BUILD_DIR:-}" ] && [ ! -f build/CMakeCache.txt ]; then
  native_build=$out/desktop
fi
if [ ! -f "$native_build/CMakeCache.txt" ]; then
  cmake -S . -B "$native_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DNEARSIGHT_BUILD_TESTS=OFF -DNEARSIGHT_BUILD_BENCHMARKS=OFF >/dev/null
fi
cmake --build "$native_build" --parallel "$jobs" --target nearsight-sim nearsight-page
native_build=$(cd "$native_build" && pwd)

# puppeteer-core as the lock file pins it, installed again only when the lock file changes; it
# drives the Chromium installed above and downloads no browser of its own.
node_dir=$out/node
lock_sum=$(cat web/test/package.json web/test/package-lock.json | sha256sum | cut -d ' ' -f 1)
if [ "$(cat "$node_dir/.installed" 2>/dev/null)" != "$lock_sum" ]; then
  echo "web-test: installing puppeteer-core"
  rm -rf "$node_dir"
  mkdir -p "$node_dir"
  cp web/test/package.json web/test/package-lock.json "$node_dir/"
  (cd "$node_dir" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund --quiet)
  echo "$lock_sum" >"$node_dir/.installed"
fi

# The desktop build of the smoke program, whose facts the browser's must equal.
native=$out/native/smoke
if [ ! -x "$native" ] || [ web/smoke/smoke.cpp -nt "$native" ]; then
  mkdir -p "$out/native"
  # shellcheck disable=SC2046  # pkg-config's flags are words
  g++ -std=c++20 -O1 -Wall -Wextra -Wpedantic -Werror web/smoke/smoke.cpp -o "$native" \
    $(pkg-config --cflags --libs sdl2 SDL2_image SDL2_mixer SDL2_ttf)
fi

NODE_PATH=$node_dir/node_modules NEARSIGHT_WEB_BUILD_DIR=$out NEARSIGHT_NATIVE_SMOKE=$native \
  NEARSIGHT_FONT_DIR=$out/fonts NEARSIGHT_SIM=$native_build/nearsight-sim \
  NEARSIGHT_NATIVE_PAGE=$native_build/nearsight-page node --test web/test/*.test.cjs
