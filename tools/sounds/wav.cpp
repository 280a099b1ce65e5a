#include "sounds/wav.hpp"

#include <string_view>

namespace nearsight::sounds {
namespace {

// WAV stores every number little-endian, whatever the machine writing it.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  void tag(std::string_view four_letters) {
    for (const char letter : four_letters) bytes_.push_back(static_cast<std::uint8_t>(letter));
  }
  void u16(std::uint32_t value) {
    bytes_.push_back(static_cast<std::uint8_t>(value & 0xff));
    bytes_.push_back(static_cast<std::uint8_t>((value >> 8) & 0xff));
  }
  void u32(std::uint32_t value) {
    u16(value & 0xffff);
    u16(value >> 16);
  }

 private:
  std::vector<std::uint8_t>& bytes_;
};

}  // namespace

std::vector<std::uint8_t> wav_bytes(const Clip& clip) {
  constexpr std::uint32_t kChannels = 1;
  constexpr std::uint32_t kBytesPerSample = 2;
  const auto rate = static_cast<std::uint32_t>(clip.sample_rate);
  const auto data_size = static_cast<std::uint32_t>(clip.samples.size() * kBytesPerSample);

  std::vector<std::uint8_t> bytes;
  bytes.reserve(44 + data_size);
  ByteWriter out(bytes);
  out.tag("RIFF");
  out.u32(36 + data_size);  // everything after this field
  out.tag("WAVE");
  out.tag("fmt ");
  out.u32(16);  // size of the PCM format block
  out.u16(1);   // PCM
  out.u16(kChannels);
  out.u32(rate);
  out.u32(rate * kChannels * kBytesPerSample);  // bytes per second
  out.u16(kChannels * kBytesPerSample);         // bytes per frame
  out.u16(8 * kBytesPerSample);                 // bits per sample
  out.tag("data");
  out.u32(data_size);
  for (const std::int16_t sample : clip.samples) {
    out.u16(static_cast<std::uint16_t>(sample));  // two's complement, low byte first
  }
  return bytes;
}

}  // namespace nearsight::sounds
