#!/usr/bin/env bash
# Installs the Debian packages that Nearsight needs, and only the ones that are missing. Runs
# apt-get as root, or through sudo.
#
#   bash scripts/install-deps.sh          what building, playing and testing need (the tests, the
#                                         benchmarks, the fuzzers, the tools and CI)
#   bash scripts/install-deps.sh --play   only what building and playing the game need
#   bash scripts/install-deps.sh NAME...  those packages (the browser build's own tools)
set -euo pipefail

# The game alone: a C++ compiler, CMake and Ninja, and the libraries it links (SDL2 and its
# image and font libraries, X11 for the window, fontconfig, simdjson for parsing the maps)
# and reads (nlohmann-json and CLI11, header-only, at build time), and the font that fontconfig
# finds for it at run time.
play_packages=(
  g++ cmake ninja-build pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libx11-dev
  libfontconfig-dev fonts-dejavu-core nlohmann-json3-dev libcli11-dev libsimdjson-dev
)
packages=(
  "${play_packages[@]}"
  build-essential git python3
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  # The Debian package's tools: CPack asks `file` which files are programs, dpkg-shlibdeps what
  # they link, desktop-file-validate about the desktop entry.
  dpkg-dev file desktop-file-utils
  # The Tiled editor and its rasterizer (the levels' round trip and pictures), ImageMagick.
  tiled imagemagick
  # OpenGL through Mesa with no display (the picture tests, offscreen EGL), an X server of one's
  # own for the real window (the start-up and window benchmarks, xvfb-run), and key presses sent
  # through it (the menus' test in the real window, the Tiled screenshot).
  libgl1-mesa-dri libegl-mesa0 libglx-mesa0 xvfb xauth xdotool
  # Repeated timed runs of a command, for the figures the benchmarks do not give.
  hyperfine
)
if [ "${1:-}" = --play ]; then
  packages=("${play_packages[@]}")
  shift
fi
if [ $# -gt 0 ]; then
  packages=("$@")
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: every package is installed"
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "install-deps: these packages are missing: ${missing[*]}" >&2
  echo "install-deps: run as root: apt-get install ${missing[*]}" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
"${as_root[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
