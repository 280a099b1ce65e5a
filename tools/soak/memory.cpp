#include "soak/memory.hpp"

#include <malloc.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>

// AddressSanitizer's allocator statistics. GCC 12 ships no header declaring them, so they are
// declared here as the sanitizer runtime defines them; weak, so that a build without the
// runtime links and finds them missing.
extern "C" __attribute__((weak)) std::size_t __sanitizer_get_current_allocated_bytes();

namespace nearsight::soak {

namespace {

bool under_address_sanitizer() { return &__sanitizer_get_current_allocated_bytes != nullptr; }

}  // namespace

MemoryUse memory_use() {
  MemoryUse use;
  if (under_address_sanitizer()) {
    use.heap_bytes = static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes());
  } else {
    // Blocks in the arenas and blocks mapped on their own, the large ones.
    const struct mallinfo2 info = mallinfo2();
    use.heap_bytes = static_cast<std::int64_t>(info.uordblks + info.hblkhd);
  }
  std::ifstream statm("/proc/self/statm");
  std::int64_t size_pages = 0;
  std::int64_t resident_pages = 0;
  if (statm >> size_pages >> resident_pages) {
    use.resident_bytes = resident_pages * static_cast<std::int64_t>(sysconf(_SC_PAGESIZE));
  }
  return use;
}

std::string_view heap_source() {
  return under_address_sanitizer() ? "AddressSanitizer's allocator" : "glibc's malloc";
}

bool resident_is_meaningful() { return !under_address_sanitizer(); }

std::optional<std::int64_t> growth(std::span<const MemorySample> samples, std::int64_t from,
                                   std::int64_t MemoryUse::*figure) {
  const MemorySample* first = nullptr;
  const MemorySample* last = nullptr;
  for (const MemorySample& sample : samples) {
    if (sample.frame < from) continue;
    if (first == nullptr) first = &sample;
    last = &sample;
  }
  if (first == nullptr || first == last) return std::nullopt;
  const std::int64_t before = first->use.*figure;
  const std::int64_t after = last->use.*figure;
  if (before < 0 || after < 0) return std::nullopt;
  return after - before;
}

}  // namespace nearsight::soak
