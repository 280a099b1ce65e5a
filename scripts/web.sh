#!/usr/bin/env bash
# Builds Nearsight for a web browser into build-web/ (or $NEARSIGHT_WEB_BUILD_DIR) from Debian's
# packages alone: Debian's emscripten, and SDL2, SDL2_mixer, SDL2_ttf, SDL2_image and FreeType built
# with it, as static libraries, from Debian's source packages. Emscripten's own ports would download
# their sources from elsewhere, so none is used. Everything fetched or made stays inside the build
# directory, and each library is built once per directory: a second run only rebuilds our code.
#
#   bash scripts/web.sh                     build
#   bash scripts/web.sh --serve [--port N]  build, then serve the build directory on localhost
#
# NEARSIGHT_JOBS caps the parallel jobs (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."

serve=false
port=8080
while [ $# -gt 0 ]; do
  case $1 in
    --serve) serve=true ;;
    --port) port=${2:?--port needs a number}; shift ;;
    *) echo "usage: bash scripts/web.sh [--serve] [--port N]" >&2; exit 2 ;;
  esac
  shift
done

out=${NEARSIGHT_WEB_BUILD_DIR:-build-web}
mkdir -p "$out"
out=$(cd "$out" && pwd)
deps=$out/deps
prefix=$deps/prefix
stamps=$deps/stamps
jobs=${NEARSIGHT_JOBS:-$(nproc)}
mkdir -p "$deps" "$prefix" "$stamps"

say() { echo "web: $*"; }

# --- Tools ------------------------------------------------------------------------------------
# emscripten brings clang, lld, binaryen and node; dpkg-dev unpacks the source packages; the font
# is packed into the page's data, cut down by fonttools, and vorbis-tools' oggenc makes the page's
# sounds.
bash scripts/install-deps.sh emscripten cmake ninja-build pkg-config dpkg-dev xz-utils python3 \
  fonts-dejavu-core nlohmann-json3-dev libcli11-dev vorbis-tools fonttools

# emcc is a Python program; Debian's own Python is the one it is packaged for, and starting it
# directly (not through any wrapper earlier in PATH) matters when a library's configure runs emcc
# a few hundred times.
if [ -x /usr/bin/python3 ]; then export EMSDK_PYTHON=/usr/bin/python3; fi
# Its JavaScript optimizer needs Debian's node-acorn, which lives where Debian's own nodejs looks
# for modules; a nodejs from elsewhere does not look there unless told.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# The package's cache of prebuilt system libraries is frozen and belongs to the system; emcc gets
# a writable copy of its own, so that nothing it might write lands outside the build directory.
unset EM_CACHE
system_cache=$(em-config CACHE)
emcc_version=$(emcc --version | head -n 1)
export EM_CACHE=$out/em-cache
if [ "$(cat "$stamps/em-cache" 2>/dev/null)" != "$emcc_version" ]; then
  say "copying emscripten's cache to $EM_CACHE"
  rm -rf "$EM_CACHE"
  cp -a "$system_cache" "$EM_CACHE.partial"
  mv "$EM_CACHE.partial" "$EM_CACHE"
  echo "$emcc_version" >"$stamps/em-cache"
fi

# --- Debian's source packages -----------------------------------------------------------------
# A private apt configuration inside the build directory: deb-src entries for the archives and
# suites that the machine's own Debian entries name, its own lists and cache. The machine's apt
# configuration is only read.
apt_dir=$deps/apt
apt_options=(
  -o Dir::Etc::SourceList=/dev/null
  -o Dir::Etc::SourceParts="$apt_dir/sources"
  -o Dir::State::Lists="$apt_dir/lists"
  -o Dir::Cache="$apt_dir/cache"
)
apt_ready=false

private_apt() {
  if $apt_ready; then return; fi
  mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  local keyring=/usr/share/keyrings/debian-archive-keyring.gpg entries
  # apt's own reading of the machine's sources, so that one-line and deb822 files alike count.
  # shellcheck disable=SC2016  # $(...) is apt's own field syntax
  entries=$(apt-get indextargets --format '$(ORIGIN) $(REPO_URI) $(RELEASE) $(COMPONENT)' \
    'Created-By: Packages' | awk '$1 == "Debian"' | sort -u)
  if [ -z "$entries" ]; then
    # No index fetched yet: no origin is known, so take the entries that look like Debian's.
    # shellcheck disable=SC2016
    entries=$(apt-get indextargets --format 'Debian $(REPO_URI) $(RELEASE) $(COMPONENT)' \
      'Created-By: Packages' | awk '$2 ~ /debian/' | sort -u)
  fi
  if [ -z "$entries" ]; then
    echo "web: this machine's apt has no Debian entry to take the source packages from" >&2
    exit 1
  fi
  {
    echo "# Made by scripts/web.sh from this machine's Debian entries."
    while read -r _ uri suite component; do
      echo
      echo "Types: deb-src"
      echo "URIs: $uri"
      echo "Suites: $suite"
      echo "Components: $component"
      if [ -f "$keyring" ]; then echo "Signed-By: $keyring"; fi
    done <<<"$entries"
  } >"$apt_dir/sources/debian-src.sources"
  say "fetching the source package lists"
  apt-get "${apt_options[@]}" -q update >"$apt_dir/update.log" 2>&1 ||
    { cat "$apt_dir/update.log" >&2; exit 1; }
  apt_ready=true
}

# fetch_source PACKAGE: downloads and unpacks a Debian source package once; sets source_tree.
fetch_source() {
  local package=$1 dir=$deps/sources/$1 dsc
  if [ ! -f "$dir.tree" ]; then
    private_apt
    say "fetching the source package $package"
    rm -rf "$dir"
    mkdir -p "$dir"
    (
      cd "$dir"
      apt-get "${apt_options[@]}" -q source --download-only "$package"
      dsc=$(ls ./*.dsc)
      dpkg-source -x "$dsc" "$(basename "$dsc" .dsc)"
      echo "$dir/$(basename "$dsc" .dsc)" >"$dir.tree"
    ) >"$dir.log" 2>&1 || { cat "$dir.log" >&2; exit 1; }
  fi
  source_tree=$(cat "$dir.tree")
}

# build_library NAME PACKAGE "NEEDS" CMAKE_OPTIONS...: configures, builds and installs one library
# into the prefix, unless its stamp says that this very source, built with these options against
# these very builds of the libraries it NEEDS, is installed already.
build_library() {
  local name=$1 package=$2 needs=$3 tree recipe need
  shift 3
  fetch_source "$package"
  tree=$source_tree
  recipe="$(basename "$tree") $*"
  for need in $needs; do recipe+=" | $need: $(cat "$stamps/$need")"; done
  if [ "$(cat "$stamps/$name" 2>/dev/null)" = "$recipe" ]; then return; fi
  say "building $name from $(basename "$tree")"
  local build=$deps/build/$name started=$SECONDS
  rm -rf "$build"
  mkdir -p "$deps/build"
  # The prefix is a root to search for packages in, so that each library finds the ones before it.
  {
    emcmake cmake -S "$tree" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF \
      "$@" &&
      cmake --build "$build" --parallel "$jobs" &&
      cmake --install "$build"
  } >"$build.log" 2>&1 || { tail -n 40 "$build.log" >&2; echo "web: see $build.log" >&2; exit 1; }
  echo "$recipe" >"$stamps/$name"
  say "built $name in $((SECONDS - started)) s"
}

# Only what the game uses: PNG sprites, sounds and music as Ogg Vorbis (read by SDL_mixer's own copy
# of stb_vorbis, so neither libogg nor libvorbis is needed), one TrueType face. SDL2_image reads PNG
# with its own copy of stb_image, so neither libpng nor zlib is needed; FreeType is built without
# the compressed-font and colour-glyph helpers that would want them. SDL2_ttf shapes with HarfBuzz,
# as Debian's own SDL2_ttf does: without it the same text comes out a pixel narrower.
build_library freetype freetype "" \
  -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
  -DFT_DISABLE_BROTLI=ON
build_library SDL2 libsdl2 "" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
build_library SDL2_image libsdl2-image SDL2 \
  -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_VENDORED=OFF \
  -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_PNG_SAVE=OFF \
  -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_JPG=OFF \
  -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF \
  -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_TIF=OFF \
  -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF
build_library SDL2_mixer libsdl2-mixer SDL2 \
  -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_VENDORED=OFF \
  -DSDL2MIXER_WAVE=ON -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF \
  -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=STB
build_library harfbuzz harfbuzz freetype -DHB_HAVE_FREETYPE=ON -DHB_BUILD_SUBSET=OFF
build_library SDL2_ttf libsdl2-ttf "SDL2 freetype harfbuzz" \
  -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=ON

# nlohmann-json from Debian's headers: only its own directory joins the prefix, since the machine's
# /usr/include as a whole must not come before emscripten's C library.
json_version=$(dpkg-query -W -f='${Version}' nlohmann-json3-dev)
if [ "$(cat "$stamps/nlohmann-json" 2>/dev/null)" != "$json_version" ]; then
  rm -rf "$prefix/include/nlohmann"
  mkdir -p "$prefix/include"
  cp -r /usr/include/nlohmann "$prefix/include/nlohmann"
  echo "$json_version" >"$stamps/nlohmann-json"
fi

# CLI11, which reads the command line, from Debian's headers the same way.
cli11_version=$(dpkg-query -W -f='${Version}' libcli11-dev)
if [ "$(cat "$stamps/cli11" 2>/dev/null)" != "$cli11_version" ]; then
  rm -rf "$prefix/include/CLI"
  mkdir -p "$prefix/include"
  cp -r /usr/include/CLI "$prefix/include/CLI"
  echo "$cli11_version" >"$stamps/cli11"
fi

# The font is Debian's, copied at build time, as the desktop game finds it through fontconfig.
fonts=$out/fonts
mkdir -p "$fonts"
for face in DejaVuSans.ttf DejaVuSans-Bold.ttf; do
  file=$(dpkg-query -L fonts-dejavu-core | grep "/$face\$" | head -n 1)
  if [ -z "$file" ]; then echo "web: fonts-dejavu-core has no $face" >&2; exit 1; fi
  cp -u "$file" "$fonts/$face"
done

# --- Our code ---------------------------------------------------------------------------------
say "building the game and its pages"
emcmake cmake -S web -B "$out/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_FIND_ROOT_PATH="$prefix" -DNEARSIGHT_FONT_DIR="$fonts" -DNEARSIGHT_PAGE_DIR="$out" \
  >"$out/cmake.log" 2>&1 || { cat "$out/cmake.log" >&2; exit 1; }
cmake --build "$out/cmake" --parallel "$jobs"
say "built $out/index.html (the game) and $out/smoke/index.html (the libraries' smoke test)"

if $serve; then
  say "serving the game; open the address below in a browser, Ctrl+C stops the server"
  exec python3 web/serve.py --port "$port" "$out"
fi
