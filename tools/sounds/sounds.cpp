#include "sounds/sounds.hpp"

#include <cstddef>
#include <vector>

#include "sounds/music.hpp"
#include "sounds/synth.hpp"

namespace nearsight::sounds {
namespace {

constexpr int kEffectRate = 44100;

// Four cents either way: the chime's two oscillators per note beat slowly against each other.
constexpr double kChimeDetuneDown = 0.9976921765270234;
constexpr double kChimeDetuneUp = 1.0023131618421728;

std::size_t at_seconds(double seconds) {
  return static_cast<std::size_t>(seconds * kEffectRate + 0.5);
}

// The boot screen's chime: C major with an added ninth, spread over three octaves and rolled up
// from the bass, swelling in and brightening, then settling and fading before the screen goes.
Clip boot_chime() {
  Mix mix(kEffectRate, 2.1, false);
  static const Wavetable kWarm({1.0, 0.5, 0.3, 0.18, 0.1, 0.06});
  const Envelope envelope{0.45, 0.0, 1.0, 1.5};
  struct Voice {
    int pitch;
    double level;
  };
  const std::vector<Voice> chord = {{36, 0.5}, {48, 0.8}, {55, 0.7}, {60, 0.7},
                                    {64, 0.6}, {67, 0.5}, {74, 0.35}};
  const double let_go = 0.6;  // every voice starts to fade at once, however late it came in
  for (std::size_t v = 0; v < chord.size(); ++v) {
    const double start = 0.03 * static_cast<double>(v);
    const double gate = let_go - start;
    const double frequency = note_frequency(chord[v].pitch);
    Phase low(0.1 * static_cast<double>(v)), high(0.5);
    const std::size_t first = at_seconds(start);
    const std::size_t length = at_seconds(envelope.length(gate));
    for (std::size_t i = 0; i < length; ++i) {
      const double time = static_cast<double>(i) / kEffectRate;
      const double tone = kWarm.at(low.step(frequency * kChimeDetuneDown, kEffectRate)) +
                          kWarm.at(high.step(frequency * kChimeDetuneUp, kEffectRate));
      mix.add(first + i, chord[v].level * envelope.level(time, gate) * tone);
    }
  }
  // The brightness follows the swell: muffled at first, open at the top, mellowing as it fades.
  Lowpass first_pole(500.0, kEffectRate), second_pole(500.0, kEffectRate);
  for (std::size_t i = 0; i < mix.size(); ++i) {
    const double time = static_cast<double>(i) / kEffectRate;
    const double brightness =
        time < 0.45 ? smooth_step(time / 0.45) : 1.0 - 0.7 * smooth_step((time - 0.45) / 1.5);
    const double cutoff = 500.0 + 4500.0 * brightness;
    first_pole.set_cutoff(cutoff, kEffectRate);
    second_pole.set_cutoff(cutoff, kEffectRate);
    mix[i] = second_pole.step(first_pole.step(mix[i]));
  }
  // Two soft bell strikes at the top of the swell: the chime in the chord.
  play_bell(mix, {at_seconds(0.32), 0.4, 84, 0.18});
  play_bell(mix, {at_seconds(0.38), 0.4, 91, 0.1});
  return {kEffectRate, to_pcm(mix, peak_of(Sound::amiga), 0.002, 0.05)};
}

// The restart: a quick fall in pitch with a nervous wobble, over a dull thump.
Clip restart_blip() {
  constexpr double kLength = 0.24;
  Mix mix(kEffectRate, kLength, false);
  static const Wavetable kHollow({1.0, 0.0, 0.3, 0.0, 0.12, 0.0, 0.05});
  const Envelope envelope{0.003, kLength - 0.003, 0.0, 0.0};
  Phase tone, wobble, thump;
  for (std::size_t i = 0; i < mix.size(); ++i) {
    const double time = static_cast<double>(i) / kEffectRate;
    const double fall = 1.0 - time / kLength;
    const double pitch =
        (190.0 + 560.0 * fall * fall) * (1.0 + 0.035 * sine(wobble.step(32.0, kEffectRate)));
    const double body = sine(thump.step(55.0 + 95.0 * fall * fall, kEffectRate));
    mix[i] =
        envelope.level(time, kLength) * (kHollow.at(tone.step(pitch, kEffectRate)) + 0.5 * body);
  }
  return {kEffectRate, to_pcm(mix, peak_of(Sound::blip), 0.002, 0.01)};
}

// The goal flag: a quick run up G C E G to a held top C over its chord, with a glint on top.
Clip flag_fanfare() {
  Mix mix(kEffectRate, 0.8, false);
  const std::vector<int> run = {67, 72, 76, 79};
  for (std::size_t n = 0; n < run.size(); ++n) {
    play_brass(mix, {at_seconds(0.07 * static_cast<double>(n)), 0.06, run[n], 0.8});
  }
  const std::size_t top = at_seconds(0.28);
  play_brass(mix, {top, 0.4, 84, 1.0});
  play_brass(mix, {top, 0.4, 79, 0.45});
  play_brass(mix, {top, 0.4, 76, 0.45});
  play_glass(mix, {top, 0.35, 96, 0.2});
  return {kEffectRate, to_pcm(mix, peak_of(Sound::flagsound), 0.002, 0.02)};
}

// A key: three glassy notes rising by a fourth and a fifth, B E B, close enough to ring together.
Clip key_chime() {
  Mix mix(kEffectRate, 0.46, false);
  const std::vector<int> notes = {83, 88, 95};
  for (std::size_t n = 0; n < notes.size(); ++n) {
    play_glass(mix, {at_seconds(0.065 * static_cast<double>(n)), 0.28, notes[n], 1.0});
  }
  return {kEffectRate, to_pcm(mix, peak_of(Sound::keysound), 0.001, 0.02)};
}

}  // namespace

Clip make_sound(Sound sound) {
  switch (sound) {
    case Sound::amiga: return boot_chime();
    case Sound::music: return make_title_music();
    case Sound::blip: return restart_blip();
    case Sound::flagsound: return flag_fanfare();
    case Sound::keysound: return key_chime();
  }
  return {};
}

}  // namespace nearsight::sounds
