#pragma once
// The loudest sample of what SDL's disk audio driver wrote: the file holds the mix as signed
// 16-bit little-endian samples, so a test can tell a sound that was heard, and how loud.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace nearsight::testing {

// The largest sample magnitude in bytes [from, to) of `file`.
[[nodiscard]] inline int sample_peak(const std::filesystem::path& file, std::uintmax_t from,
                                     std::uintmax_t to) {
  std::ifstream in(file, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(from));
  std::vector<char> raw(static_cast<std::size_t>(to - from));
  in.read(raw.data(), static_cast<std::streamsize>(raw.size()));
  int peak = 0;
  for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
    const auto sample = static_cast<std::int16_t>(static_cast<std::uint8_t>(raw[i]) |
                                                  (static_cast<std::uint8_t>(raw[i + 1]) << 8));
    peak = std::max(peak, std::abs(static_cast<int>(sample)));
  }
  return peak;
}

}  // namespace nearsight::testing
