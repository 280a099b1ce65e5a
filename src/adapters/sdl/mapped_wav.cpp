#include "adapters/sdl/mapped_wav.hpp"

// The desktop's alone: the browser's build plays its sounds through SDL2_mixer.
#ifndef __EMSCRIPTEN__

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace nearsight {

namespace {

// WAV is little-endian, and so is every machine the game is built for: the samples are used as
// they lie in the file.
static_assert(std::endian::native == std::endian::little);

std::uint32_t read32(const unsigned char* at) {
  std::uint32_t value = 0;
  std::memcpy(&value, at, sizeof value);
  return value;
}

std::uint16_t read16(const unsigned char* at) {
  std::uint16_t value = 0;
  std::memcpy(&value, at, sizeof value);
  return value;
}

std::size_t page_size() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

}  // namespace

MappedWav::~MappedWav() { close(); }

void MappedWav::close() {
  if (map_ != nullptr) munmap(map_, size_);
  map_ = nullptr;
  size_ = 0;
  data_offset_ = 0;
  let_go_ = 0;
  samples_ = {};
}

std::string MappedWav::open(const std::filesystem::path& file) {
  close();
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    const int error = errno;
    ::close(fd);
    return std::strerror(error);
  }
  if (status.st_size < 12) {
    ::close(fd);
    return "not a RIFF WAVE file";
  }
  const auto size = static_cast<std::size_t>(status.st_size);
  void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  const int map_error = errno;
  ::close(fd);  // the map keeps the file
  if (map == MAP_FAILED) return std::strerror(map_error);
  map_ = map;
  size_ = size;

  const auto* bytes = static_cast<const unsigned char*>(map_);
  if (std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) {
    close();
    return "not a RIFF WAVE file";
  }
  int channels = 0;
  int rate = 0;
  bool format = false;
  // The chunks after the RIFF header, each an id, a length and its bytes, padded to even.
  for (std::size_t at = 12; at + 8 <= size_;) {
    const unsigned char* chunk = bytes + at;
    const std::size_t length = read32(chunk + 4);
    const std::size_t body = at + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (length < 16 || body + 16 > size_) break;
      channels = read16(chunk + 10);
      rate = static_cast<int>(read32(chunk + 12));
      const int tag = read16(chunk + 8);
      const int block = read16(chunk + 20);
      const int bits = read16(chunk + 22);
      if (tag != 1 || bits != 16 || (channels != 1 && channels != 2) || block != 2 * channels ||
          rate <= 0) {
        close();
        return "not 16-bit PCM in one or two channels";
      }
      format = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!format) break;
      data_offset_ = body;
      // A file cut short plays what it holds.
      const std::size_t held = std::min(length, size_ - body);
      samples_.data = reinterpret_cast<const std::int16_t*>(bytes + body);
      samples_.channels = channels;
      samples_.rate = rate;
      samples_.frames = held / static_cast<std::size_t>(2 * channels);
      // Read ahead into the system's cache, so the mixer finds its pages there; the game's memory
      // grows only by what it plays.
      madvise(map_, size_, MADV_WILLNEED);
      return "";
    }
    at = body + length + (length & 1);
  }
  close();
  return format ? "no samples" : "no format chunk before the samples";
}

void MappedWav::let_go_before(std::size_t frame) {
  if (map_ == nullptr) return;
  const std::size_t page = page_size();
  auto* start = static_cast<unsigned char*>(map_);
  const std::size_t byte = data_offset_ + frame * static_cast<std::size_t>(2 * samples_.channels);
  if (byte < let_go_) {
    // Started over: what was played since the last stretch let go goes too.
    const std::size_t mapped = (size_ + page - 1) / page * page;
    madvise(start + let_go_, mapped - let_go_, MADV_DONTNEED);
    let_go_ = 0;
  }
  // A page short of the frame: the resampler still reads a few samples behind it.
  if (byte < page) return;
  const std::size_t until = (byte - page) / kStretch * kStretch;
  if (until <= let_go_) return;
  madvise(start + let_go_, until - let_go_, MADV_DONTNEED);
  let_go_ = until;
}

}  // namespace nearsight

#endif  // __EMSCRIPTEN__
