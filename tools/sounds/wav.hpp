#pragma once
// A finished sound and its bytes as a WAV file: RIFF, 16-bit signed PCM, mono, little-endian.

#include <cstdint>
#include <vector>

namespace nearsight::sounds {

struct Clip {
  int sample_rate = 44100;
  std::vector<std::int16_t> samples;

  double seconds() const { return static_cast<double>(samples.size()) / sample_rate; }
};

// The whole file: the 44-byte header (RIFF, "fmt " and "data" chunks) and then the samples.
std::vector<std::uint8_t> wav_bytes(const Clip& clip);

}  // namespace nearsight::sounds
