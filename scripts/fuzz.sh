#!/usr/bin/env bash
# Fuzzes every reader of untrusted input for SECONDS in all (default 60) with libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer: the level loader and the sprites' PNG reading,
# the records and settings files, pad scripts and recordings (replayed), route files, the game's
# and the runner's command lines, and the browser page's query. Builds the fuzzers into
# build-fuzz/ with clang++, makes the seed inputs from what the tree holds, and runs them one after
# another, the time shared among them. Exits non-zero on any crash, leak, hang, runaway memory or
# undefined behaviour, and says where the input is.
#
#   bash scripts/fuzz.sh [SECONDS]
#
# NEARSIGHT_FUZZ_JOBS=N runs N fuzzing processes (libFuzzer's fork mode) on one shared corpus.
# The corpora in build-fuzz/corpus/ are kept from run to run, so each run starts where the last
# one stopped; findings go to build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
case $seconds in
  '' | *[!0-9]* | 0)
    echo "usage: bash scripts/fuzz.sh [SECONDS]" >&2
    exit 2
    ;;
esac
jobs=${NEARSIGHT_FUZZ_JOBS:-1}

bash scripts/install-deps.sh

build=build-fuzz
cores=$(nproc)
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DNEARSIGHT_FUZZ=ON -DNEARSIGHT_BUILD_TESTS=OFF -DNEARSIGHT_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --parallel "$((cores < 4 ? cores : 4))" --target nearsight_fuzzers

# Seeds are made afresh from what is in the tree now; the corpora the fuzzers grow are their own.
seeds=$build/seeds-all
rm -rf "$build/seeds" "$build/seeds-png" "$seeds"
python3 fuzz/make_seeds.py assets/levels tests/fixtures/levels "$build/seeds"
"$build/fuzz/object_seeds" "$build/seeds"
mkdir -p "$build/seeds-png" "$build/findings" "$seeds"/{kept,pads,routes,lines,query}
cp assets/sprites/*.png "$build/seeds-png/"
# The kept files: the first byte says which ("0" the records, "1" the settings).
seed() { printf '%s' "$2" >"$seeds/$1"; }
seed kept/records "0nearsight-records 2
# a comment
run 2026-12-24T10:00:00Z game
split lv1 00:12 12345
total 00:12 12345

run 2026-12-24T11:00:00Z pack /home/a b/my\\levels
total 01:33 93456
end 2
"
seed kept/records-1 "0nearsight-records 1
run 2026-12-24T10:00:00Z game
total 00:10 10002
"
seed kept/settings "1nearsight-settings 2
# the den
mode fullscreen
size 1280 720
music 60
mute on
controls-card seen
end 5
"
seed kept/settings-1 "1nearsight-settings 1
mode windowed
"
cp tests/solutions/*.txt tests/cli/bad_input.txt "$seeds/pads/"
cp assets/levels/routes/*.route tests/fixtures/demo/*.txt "$seeds/routes/"
# The command lines: the first byte says whose ("0" the game's, "1" the runner's), NULs part
# the arguments.
line_seed() {
  local name=$1 whose=$2
  shift 2
  { printf '%s' "$whose"; printf '%s\0' "$@"; } >"$seeds/lines/$name"
}
line_seed game 0 --levels DIR --windowed --record=run.txt
line_seed game-records 0 --records --fullscreen
line_seed sim 1 --room lv1 --frames 60 --input - --trace=- --clock-start 2030-01-01T00:00:00Z
line_seed sim-shots 1 --frame-ms 16.5 --screenshot 10:a.png --screenshot=20:b.png --check DIR
seed query/input "room=lv1&input=1%200%201%200&frames=30"
seed query/clock "input=1+2+-0.5+0.25+A%0A40+2+0+0+RB&clock-start=2031-02-03T04:05:06Z&frame-ms=20"
seed query/bad "room=&frames=-1&frame-ms=x"

export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

# run NAME SECONDS CORPUS... : one fuzzer; fails when it stops on a finding or leaves one.
run() {
  local fuzzer=$1 time=$2
  shift 2
  local before
  before=$(ls "$build/findings")
  local options=(
    -max_total_time="$time" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024
    -detect_leaks=1 -max_len=65536 -print_final_stats=1
    -artifact_prefix="$build/findings/$fuzzer-"
  )
  if [ "$fuzzer" = level_loader_fuzz ]; then options+=(-dict=fuzz/level.dict); fi
  if [ "$jobs" -gt 1 ]; then options+=(-fork="$jobs"); fi
  mkdir -p "$1"
  echo "fuzz: $fuzzer for $time s"
  local status=0
  "$build/fuzz/$fuzzer" "${options[@]}" "$@" || status=$?
  local found
  found=$(comm -13 <(echo "$before") <(ls "$build/findings") | sed "s|^|$build/findings/|")
  if [ "$status" -ne 0 ] || [ -n "$found" ]; then
    echo "fuzz: $fuzzer found a fault (exit status $status); the input:" >&2
    local file=FILE
    if [ -n "$found" ]; then
      echo "$found" >&2
      file=$(echo "$found" | head -n 1)
    else
      echo "  (none written: see the message above)" >&2
    fi
    echo "fuzz: replay it with: $build/fuzz/$fuzzer $file" >&2
    if [ "$fuzzer" = level_loader_fuzz ]; then
      echo "fuzz: unpack it into a level directory with:" \
        "NEARSIGHT_FUZZ_DIR=DIR $build/fuzz/$fuzzer $file" >&2
    fi
    exit 1
  fi
}

# The time shared out, in twentieths: the level loader, the largest reader, six; the replayed pad
# scripts and the kept files, which reach the most code after it, three each; the small readers
# two each. Each gets at least a second.
share() { local tenths=$1; local t=$((seconds * tenths / 20)); echo $((t > 0 ? t : 1)); }
run level_loader_fuzz "$(share 6)" "$build/corpus" "$build/seeds"
run pad_script_fuzz "$(share 3)" "$build/corpus-pads" "$seeds/pads"
run kept_files_fuzz "$(share 3)" "$build/corpus-kept" "$seeds/kept"
run command_line_fuzz "$(share 2)" "$build/corpus-lines" "$seeds/lines"
run page_query_fuzz "$(share 2)" "$build/corpus-query" "$seeds/query"
run route_fuzz "$(share 2)" "$build/corpus-routes" "$seeds/routes"
run png_size_fuzz "$(share 2)" "$build/corpus-png" "$build/seeds-png"
echo "fuzz: no findings in $seconds s"
