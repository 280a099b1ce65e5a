#include "adapters/sdl/sound_mixer.hpp"

// The desktop's alone: the browser's build plays its sounds through SDL2_mixer.
#ifndef __EMSCRIPTEN__

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace nearsight {

namespace {

constexpr std::uint64_t kOne = std::uint64_t{1} << 32;  // a whole frame, in 32.32
constexpr int kPhaseShift = 32 - 6;                     // the fraction's top bits pick the phase
static_assert(SoundMixer::kPhases == 1 << (32 - kPhaseShift));

std::int32_t clamp16(long value) {
  return static_cast<std::int32_t>(std::clamp<long>(value, std::numeric_limits<std::int16_t>::min(),
                                                    std::numeric_limits<std::int16_t>::max()));
}

}  // namespace

SoundMixer::SoundMixer(int output_rate) : output_rate_(output_rate) {
  // A sinc cut off at the sound's own Nyquist frequency, under a Blackman window as wide as the
  // taps: tap k of phase p weighs the sample (k - half + 1) frames from the position's own, the
  // position being p / kPhases of the way to the next.
  constexpr int half = kTaps / 2;
  constexpr double pi = std::numbers::pi;
  for (int p = 0; p <= kPhases; ++p) {
    const double fraction = static_cast<double>(p) / kPhases;
    double total = 0;
    auto& taps = filter_[static_cast<std::size_t>(p)];
    for (int k = 0; k < kTaps; ++k) {
      const double x = (k - half + 1) - fraction;
      const double sinc = x == 0 ? 1.0 : std::sin(pi * x) / (pi * x);
      const double window =
          0.42 + 0.5 * std::cos(pi * x / half) + 0.08 * std::cos(2 * pi * x / half);
      const double tap = std::abs(x) >= half ? 0.0 : sinc * window;
      taps[static_cast<std::size_t>(k)] = static_cast<float>(tap);
      total += tap;
    }
    for (float& tap : taps) tap = static_cast<float>(tap / total);
  }
}

void SoundMixer::set_sound(int voice, SoundSamples samples) {
  Voice& v = voices_.at(static_cast<std::size_t>(voice));
  v.samples = samples;
  v.playing = false;
  v.position = 0;
  // Rates are far below 2^31, so the quotient fits: the sound's frames an output frame.
  v.step = output_rate_ > 0 ? (static_cast<std::uint64_t>(samples.rate) << 32) /
                                  static_cast<std::uint64_t>(output_rate_)
                            : 0;
}

void SoundMixer::play(int voice, bool loop) {
  Voice& v = voices_.at(static_cast<std::size_t>(voice));
  v.position = 0;
  v.loop = loop;
  v.playing = v.samples.frames > 0 && v.step > 0;
}

void SoundMixer::stop(int voice) {
  Voice& v = voices_.at(static_cast<std::size_t>(voice));
  v.playing = false;
  v.position = 0;
}

void SoundMixer::stop_all() {
  for (int voice = 0; voice < kVoices; ++voice) stop(voice);
}

void SoundMixer::set_volume(int voice, int volume) {
  voices_.at(static_cast<std::size_t>(voice)).volume = std::clamp(volume, 0, kFullVolume);
}

bool SoundMixer::playing(int voice) const {
  return voices_.at(static_cast<std::size_t>(voice)).playing;
}

std::size_t SoundMixer::position(int voice) const {
  return static_cast<std::size_t>(voices_.at(static_cast<std::size_t>(voice)).position >> 32);
}

void SoundMixer::mix(std::int16_t* out, std::size_t frames) {
  constexpr std::size_t kBlock = 256;
  std::array<std::int32_t, 2 * kBlock> sum;
  while (frames > 0) {
    const std::size_t n = std::min(frames, kBlock);
    std::fill_n(sum.begin(), 2 * n, 0);
    for (Voice& voice : voices_) {
      if (voice.playing) add(voice, sum.data(), n);
    }
    for (std::size_t i = 0; i < 2 * n; ++i) out[i] = static_cast<std::int16_t>(clamp16(sum[i]));
    out += 2 * n;
    frames -= n;
  }
}

void SoundMixer::add(Voice& voice, std::int32_t* sum, std::size_t frames) const {
  const SoundSamples& s = voice.samples;
  const std::uint64_t end = static_cast<std::uint64_t>(s.frames) << 32;
  const auto second = static_cast<std::size_t>(s.channels > 1 ? 1 : 0);
  for (std::size_t f = 0; f < frames; ++f) {
    if (voice.position >= end) {
      if (!voice.loop) {
        voice.playing = false;
        voice.position = 0;
        return;
      }
      voice.position %= end;
    }
    std::int32_t left = 0;
    std::int32_t right = 0;
    if ((voice.position & (kOne - 1)) == 0) {
      // On a sample of its own (always, at the output's rate): that sample as it is.
      const std::size_t at =
          static_cast<std::size_t>(voice.position >> 32) * static_cast<std::size_t>(s.channels);
      left = s.data[at];
      right = s.data[at + second];
    } else {
      resampled(voice, left, right);
    }
    // SDL_mixer's scale: the product over the full volume, rounded toward zero.
    sum[2 * f] += left * voice.volume / kFullVolume;
    sum[2 * f + 1] += right * voice.volume / kFullVolume;
    voice.position += voice.step;
  }
}

void SoundMixer::resampled(const Voice& voice, std::int32_t& left, std::int32_t& right) const {
  const SoundSamples& s = voice.samples;
  const auto frames = static_cast<std::int64_t>(s.frames);
  const auto at = static_cast<std::int64_t>(voice.position >> 32);
  const auto fraction = static_cast<std::uint32_t>(voice.position);
  const auto phase = static_cast<std::size_t>(fraction >> kPhaseShift);
  const float between = static_cast<float>(fraction & ((1u << kPhaseShift) - 1)) /
                        static_cast<float>(1u << kPhaseShift);
  const auto& before = filter_[phase];
  const auto& after = filter_[phase + 1];
  const auto channels = static_cast<std::int64_t>(s.channels);
  const std::int64_t second = s.channels > 1 ? 1 : 0;
  float sum_left = 0;
  float sum_right = 0;
  for (std::size_t k = 0; k < static_cast<std::size_t>(kTaps); ++k) {
    std::int64_t frame = at + static_cast<std::int64_t>(k) - (kTaps / 2 - 1);
    if (frame < 0 || frame >= frames) {
      // Silence around a sound played once; a looped one goes on round its join.
      if (!voice.loop) continue;
      frame = (frame % frames + frames) % frames;
    }
    const float tap = before[k] + (after[k] - before[k]) * between;
    sum_left += tap * s.data[frame * channels];
    sum_right += tap * s.data[frame * channels + second];
  }
  left = clamp16(std::lround(sum_left));
  right = clamp16(std::lround(sum_right));
}

}  // namespace nearsight

#endif  // __EMSCRIPTEN__
