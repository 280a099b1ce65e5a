#!/usr/bin/env bash
# Fuzzes the level loader for SECONDS (default 60) with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer: builds the fuzzers into build-fuzz/ with clang++, makes the seed
# inputs from the shipped levels, sprites, the broken test fixtures and the game's objects, and
# runs them. Exits non-zero on any crash, leak, hang, runaway memory or undefined behaviour, and
# says where the input is.
#
#   bash scripts/fuzz.sh [SECONDS]
#
# NEARSIGHT_FUZZ_JOBS=N runs N fuzzing processes (libFuzzer's fork mode) on one shared corpus.
# The corpus in build-fuzz/corpus/ is kept from run to run, so each run starts where the last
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
cmake --build "$build" --parallel "$((cores < 4 ? cores : 4))" \
  --target level_loader_fuzz png_size_fuzz object_seeds

# Seeds are made afresh from what is in the tree now; the corpus the fuzzer grows is its own.
rm -rf "$build/seeds" "$build/seeds-png"
python3 fuzz/make_seeds.py assets/levels tests/fixtures/levels "$build/seeds"
"$build/fuzz/object_seeds" "$build/seeds"
mkdir -p "$build/seeds-png" "$build/corpus" "$build/corpus-png" "$build/findings"
cp assets/sprites/*.png "$build/seeds-png/"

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

# The PNG header reader is small; the level loader gets most of the time.
png_time=$((seconds / 10 > 0 ? seconds / 10 : 1))
level_time=$((seconds - png_time > 0 ? seconds - png_time : 1))
run level_loader_fuzz "$level_time" "$build/corpus" "$build/seeds"
run png_size_fuzz "$png_time" "$build/corpus-png" "$build/seeds-png"
echo "fuzz: no findings in $seconds s"
