#pragma once
// How much memory the process holds, and whether it kept growing over a long run.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nearsight::soak {

struct MemoryUse {
  // Bytes handed out by the allocator and not yet given back: AddressSanitizer's count when it
  // runs (its quarantine holds freed blocks for a while, so the resident size says nothing
  // there), glibc's otherwise. glibc counts the freed blocks that its per-thread cache keeps for
  // reuse as in use, which moves the figure by some hundred bytes from one sample to the next;
  // GLIBC_TUNABLES=glibc.malloc.tcache_count=0 turns the cache off and makes it exact.
  std::int64_t heap_bytes = 0;
  // The resident set, from /proc/self/statm; -1 where it cannot be read.
  std::int64_t resident_bytes = -1;
};

MemoryUse memory_use();

// Where the heap figure comes from, for the report.
std::string_view heap_source();
// Whether the resident size means anything to a growth check: under AddressSanitizer it grows
// by design while the quarantine and the shadow memory fill.
bool resident_is_meaningful();

struct MemorySample {
  std::int64_t frame = 0;  // frames run when the sample was taken
  MemoryUse use;
};

// The growth of one figure from the first sample at or after frame `from` to the last sample;
// none with fewer than two such samples. A figure that is unknown (-1) in either gives none.
std::optional<std::int64_t> growth(std::span<const MemorySample> samples, std::int64_t from,
                                   std::int64_t MemoryUse::*figure);

}  // namespace nearsight::soak
