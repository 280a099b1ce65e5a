#!/usr/bin/env bash
# Installs the Debian packages that building, playing and testing Nearsight need, and only the
# ones that are missing. Runs apt-get as root, or through sudo. Given package names, it sees to
# those instead (the browser build's own tools).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git python3
  libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev
  libfontconfig-dev fonts-dejavu-core nlohmann-json3-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  dpkg-dev desktop-file-utils
  # The Tiled editor and its rasterizer (the levels' round trip and pictures), ImageMagick.
  tiled imagemagick
  # OpenGL through Mesa with no display (the picture tests, offscreen EGL), and an X server of
  # one's own for the real window (the start-up benchmark, xvfb-run).
  libgl1-mesa-dri libegl-mesa0 libglx-mesa0 xvfb xauth
)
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
