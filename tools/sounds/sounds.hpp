#pragma once
// The game's five sounds, synthesized from scratch. nearsight-make-sounds writes them as WAV files
// and the tests check that the committed files are still exactly what this code makes.

#include "platform/types.hpp"
#include "sounds/wav.hpp"

namespace nearsight::sounds {

Clip make_sound(Sound sound);

// The mix: each sound's loudest sample, as a share of full scale. The game plays each sound at
// most once at a time (a sound played again starts over) at the mixer's full volume, so these
// add up to the loudest the mix can get, whatever plays at once, all five together included:
// kept under full scale, with room for the resampling of a sound card's own rate, nothing clips.
// The music sits lowest, so that the effects are heard over it.
constexpr double peak_of(Sound sound) {
  switch (sound) {
    case Sound::amiga: return 0.20;
    case Sound::music: return 0.13;
    case Sound::blip: return 0.19;
    case Sound::flagsound: return 0.23;
    case Sound::keysound: return 0.20;
  }
  return 0.0;
}

// What the five may add up to at most.
inline constexpr double kLoudestMix = 0.95;

constexpr double loudest_mix() {
  double sum = 0.0;
  for (int i = 0; i < kSoundCount; ++i) sum += peak_of(static_cast<Sound>(i));
  return sum;
}
static_assert(loudest_mix() <= kLoudestMix + 1e-9);

}  // namespace nearsight::sounds
