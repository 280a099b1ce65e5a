#pragma once
// The desktop game's mixer, run by SDL's audio callback: a voice for each of the game's sounds,
// each playing 16-bit samples that someone else holds (the effects in memory, the music from its
// mapped file), mixed into 16-bit stereo at the output's rate.
//
// A voice plays one sound at a time: played again, it starts over. Each voice has a volume on the
// 0 to 128 scale that SDL_mixer used before it (a sample times the volume over 128), taken at
// once by what plays. A sound at another rate than the output's is resampled through a windowed
// sinc (the music is made at half the output's rate); at the same rate its samples pass as they
// are. The sum is clamped to the 16-bit range, so a mix too loud is cut, never wrapped round.
//
// Nothing here allocates or waits: mix() runs on the audio thread, the rest on the game's thread
// with the audio device locked.

#include <array>
#include <cstddef>
#include <cstdint>

namespace nearsight {

// Samples of one sound, interleaved when stereo, owned elsewhere for as long as a voice plays them.
struct SoundSamples {
  const std::int16_t* data = nullptr;
  std::size_t frames = 0;
  int channels = 1;  // 1 or 2
  int rate = 0;      // frames a second
};

class SoundMixer {
 public:
  static constexpr int kVoices = 8;
  static constexpr int kFullVolume = 128;

  explicit SoundMixer(int output_rate);

  // What a voice plays from now on; it stops playing the last one.
  void set_sound(int voice, SoundSamples samples);
  // From its first sample, again if it is playing; a looped sound plays until stopped.
  void play(int voice, bool loop);
  void stop(int voice);
  void stop_all();
  // 0 to kFullVolume (clamped).
  void set_volume(int voice, int volume);

  [[nodiscard]] bool playing(int voice) const;
  // The frame of its sound a voice has reached (0 when stopped).
  [[nodiscard]] std::size_t position(int voice) const;

  // Writes `frames` frames of interleaved 16-bit stereo: every playing voice summed, clamped.
  void mix(std::int16_t* out, std::size_t frames);

  // The resampler's filter: its taps (half of them each side of the position), and the fractions
  // of a sample it is tabled for.
  static constexpr int kTaps = 16;
  static constexpr int kPhases = 64;

 private:
  struct Voice {
    SoundSamples samples;
    std::uint64_t position = 0;  // in frames of the sound, 32.32 fixed point
    std::uint64_t step = 0;      // the sound's frames an output frame, 32.32
    int volume = kFullVolume;
    bool playing = false;
    bool loop = false;
  };

  // Adds `frames` of one voice into `sum` (stereo, interleaved); ends it when it runs out.
  void add(Voice& voice, std::int32_t* sum, std::size_t frames) const;
  // One output frame of a resampled voice, at its position.
  void resampled(const Voice& voice, std::int32_t& left, std::int32_t& right) const;

  int output_rate_;
  std::array<Voice, kVoices> voices_{};
  // The filter's taps for each phase (one more phase, for interpolating past the last), each
  // phase summing to one, so a constant passes unchanged.
  std::array<std::array<float, kTaps>, kPhases + 1> filter_{};
};

}  // namespace nearsight
