# The sanitizer build, shared by scripts/test-sanitizers.sh and scripts/soak.sh so that the two
# configure build-asan/ alike and neither rebuilds the other's work. Sourced from the repository's
# root.
#   configure_sanitizer_build: configures build-asan/ (Debug, AddressSanitizer and
#     UndefinedBehaviorSanitizer, no benchmarks, closed libraries kept mapped so that leaks in
#     them can be seen and named)
#   the sanitizers' run-time options are exported on sourcing; any already set are kept.
sanitizer_build=build-asan

configure_sanitizer_build() {
  local flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
  cmake -S . -B "$sanitizer_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DNEARSIGHT_BUILD_BENCHMARKS=OFF -DNEARSIGHT_KEEP_LIBRARIES_LOADED=ON -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
# The summary of used suppressions would be taken for a message of the game's own.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
