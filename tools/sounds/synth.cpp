#include "sounds/synth.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace nearsight::sounds {
namespace {

constexpr double kPi = 3.14159265358979323846;

// 2^(k/12) for the twelve semitones of an octave.
constexpr std::array<double, 12> kSemitoneRatios = {
    1.0,
    1.0594630943592953,
    1.122462048309373,
    1.189207115002721,
    1.2599210498948732,
    1.3348398541700344,
    1.4142135623730951,
    1.4983070768766815,
    1.5874010519681994,
    1.681792830507429,
    1.7817974362806785,
    1.8877486253633868,
};

// Five cents either way: two oscillators this far apart beat slowly, which makes a pad or a
// chime sound wide and alive rather than electronic.
constexpr double kDetuneUp = 1.0028922878693671;
constexpr double kDetuneDown = 0.9971160533345892;

std::size_t sample_count(double seconds, int sample_rate) {
  return static_cast<std::size_t>(std::max(0L, std::lround(seconds * sample_rate)));
}

}  // namespace

double sine(double turns) {
  // Fold the phase onto [-1/4, 1/4] turn, where the Taylor series to the 15th power is accurate
  // to better than a billionth.
  double x = turns - std::floor(turns);
  if (x >= 0.5) x -= 1.0;
  if (x > 0.25) x = 0.5 - x;
  if (x < -0.25) x = -0.5 - x;
  const double r = 2.0 * kPi * x;
  const double r2 = r * r;
  double sum = 1.0 / 1307674368000.0;  // 1/15!, and inwards by Horner's rule
  sum = 1.0 / 6227020800.0 - r2 * sum;
  sum = 1.0 / 39916800.0 - r2 * sum;
  sum = 1.0 / 362880.0 - r2 * sum;
  sum = 1.0 / 5040.0 - r2 * sum;
  sum = 1.0 / 120.0 - r2 * sum;
  sum = 1.0 / 6.0 - r2 * sum;
  sum = 1.0 - r2 * sum;
  return r * sum;
}

double note_frequency(int midi_note) {
  const int from_a4 = midi_note - 69;
  int octaves = from_a4 / 12;
  int semitone = from_a4 % 12;
  if (semitone < 0) {
    semitone += 12;
    --octaves;
  }
  double frequency = 440.0 * kSemitoneRatios[static_cast<std::size_t>(semitone)];
  for (; octaves > 0; --octaves) frequency *= 2.0;
  for (; octaves < 0; ++octaves) frequency *= 0.5;
  return frequency;
}

double smooth_step(double u) {
  const double x = std::clamp(u, 0.0, 1.0);
  return x * x * (3.0 - 2.0 * x);
}

Wavetable::Wavetable(std::initializer_list<double> harmonics) {
  constexpr std::size_t kCycleLength = 4096;
  cycle_.assign(kCycleLength + 1, 0.0);  // one extra so interpolation never wraps
  for (std::size_t i = 0; i <= kCycleLength; ++i) {
    const double turns = static_cast<double>(i) / kCycleLength;
    int harmonic = 1;
    for (const double amplitude : harmonics) {
      cycle_[i] += amplitude * sine(harmonic * turns);
      ++harmonic;
    }
  }
}

double Wavetable::at(double turns) const {
  const double position = (turns - std::floor(turns)) * static_cast<double>(cycle_.size() - 1);
  const auto index = std::min(static_cast<std::size_t>(position), cycle_.size() - 2);
  const double fraction = position - static_cast<double>(index);
  return cycle_[index] + fraction * (cycle_[index + 1] - cycle_[index]);
}

double Phase::step(double frequency, double sample_rate) {
  const double now = turns_;
  turns_ += frequency / sample_rate;
  turns_ -= std::floor(turns_);
  return now;
}

double Envelope::held_level(double time) const {
  if (time < attack) return smooth_step(time / attack);
  if (decay <= 0.0) return sustain;
  const double u = std::min(1.0, (time - attack) / decay);
  return sustain + (1.0 - sustain) * (1.0 - u) * (1.0 - u);
}

double Envelope::level(double time, double gate) const {
  if (time < 0.0) return 0.0;
  if (time < gate) return held_level(time);
  if (release <= 0.0) return 0.0;
  const double u = (time - gate) / release;
  if (u >= 1.0) return 0.0;
  return held_level(gate) * (1.0 - u) * (1.0 - u);
}

void Lowpass::set_cutoff(double cutoff, double sample_rate) {
  const double w = 2.0 * kPi * cutoff / sample_rate;
  coefficient_ = w / (1.0 + w);
}

double Lowpass::step(double input) {
  state_ += coefficient_ * (input - state_);
  return state_;
}

Mix::Mix(int sample_rate, double seconds, bool loops)
    : Mix(sample_rate, sample_count(seconds, sample_rate), loops) {}

void Mix::add(std::size_t index, double value) {
  if (samples_.empty()) return;
  if (loops_) {
    samples_[index % samples_.size()] += value;
  } else if (index < samples_.size()) {
    samples_[index] += value;
  }
}

void Mix::add_mix(const Mix& other, double gain) {
  for (std::size_t i = 0; i < other.size(); ++i) add(i, gain * other[i]);
}

void play_pad(Mix& mix, const Note& note) {
  static const Wavetable kTone({1.0, 0.32, 0.12, 0.05, 0.02});
  const Envelope envelope{1.4, 0.0, 1.0, kPadRelease};
  const double rate = mix.sample_rate();
  const double frequency = note_frequency(note.pitch);
  // Start phases that differ by pitch, so that the notes of a chord neither peak together nor
  // breathe in step.
  Phase low(0.0), high(0.37), breath(0.13 * note.pitch);
  const std::size_t length = sample_count(envelope.length(note.gate), mix.sample_rate());
  for (std::size_t i = 0; i < length; ++i) {
    const double time = static_cast<double>(i) / rate;
    const double breathing = 1.0 + 0.12 * sine(breath.step(0.23, rate));
    const double tone = 0.5 * (kTone.at(low.step(frequency * kDetuneDown, rate)) +
                               kTone.at(high.step(frequency * kDetuneUp, rate)));
    mix.add(note.start + i, note.velocity * envelope.level(time, note.gate) * breathing * tone);
  }
}

namespace {

// One wavetable voice under one envelope: the bass and the pluck differ only in those two.
void play_wavetable(Mix& mix, const Note& note, const Wavetable& tone, const Envelope& envelope) {
  const double rate = mix.sample_rate();
  const double frequency = note_frequency(note.pitch);
  Phase phase;
  const std::size_t length = sample_count(envelope.length(note.gate), mix.sample_rate());
  for (std::size_t i = 0; i < length; ++i) {
    const double time = static_cast<double>(i) / rate;
    mix.add(note.start + i,
            note.velocity * envelope.level(time, note.gate) * tone.at(phase.step(frequency, rate)));
  }
}

}  // namespace

void play_bass(Mix& mix, const Note& note) {
  static const Wavetable kTone({1.0, 0.3, 0.1});
  play_wavetable(mix, note, kTone, Envelope{0.04, 0.8, 0.75, 0.7});
}

void play_pluck(Mix& mix, const Note& note) {
  static const Wavetable kTone({1.0, 0.25, 0.08, 0.03});
  play_wavetable(mix, note, kTone, Envelope{0.003, 0.7, 0.0, 0.15});
}

void play_bell(Mix& mix, const Note& note) {
  const Envelope envelope{0.006, 1.6, 0.0, 0.35};
  const double rate = mix.sample_rate();
  const double frequency = note_frequency(note.pitch);
  Phase carrier, modulator;
  const std::size_t length = sample_count(envelope.length(note.gate), mix.sample_rate());
  for (std::size_t i = 0; i < length; ++i) {
    const double time = static_cast<double>(i) / rate;
    // The strike is bright and mellows within half a second, as a struck bar does.
    const double fade = 1.0 - std::min(1.0, time / 0.5);
    const double depth = 0.04 + 0.18 * fade * fade;
    const double tone =
        sine(carrier.step(frequency, rate) + depth * sine(modulator.step(frequency, rate)));
    mix.add(note.start + i, note.velocity * envelope.level(time, note.gate) * tone);
  }
}

void play_glass(Mix& mix, const Note& note) {
  const Envelope envelope{0.002, 0.35, 0.0, 0.05};
  const double rate = mix.sample_rate();
  const double frequency = note_frequency(note.pitch);
  Phase carrier, modulator, glint;
  const std::size_t length = sample_count(envelope.length(note.gate), mix.sample_rate());
  for (std::size_t i = 0; i < length; ++i) {
    const double time = static_cast<double>(i) / rate;
    const double fade = 1.0 - std::min(1.0, time / 0.15);
    const double depth = 0.3 * fade * fade;
    const double body =
        sine(carrier.step(frequency, rate) + depth * sine(modulator.step(2.0 * frequency, rate)));
    // An inharmonic partial that dies fast: the glint that makes it read as glass or metal.
    const double glint_level = 0.25 * fade * fade * fade;
    const double tone = body + glint_level * sine(glint.step(2.76 * frequency, rate));
    mix.add(note.start + i, note.velocity * envelope.level(time, note.gate) * tone);
  }
}

void play_brass(Mix& mix, const Note& note) {
  static const Wavetable kTone({1.0, 0.55, 0.4, 0.3, 0.22, 0.16, 0.12, 0.08});
  const Envelope envelope{0.004, 0.18, 0.55, 0.12};
  const double rate = mix.sample_rate();
  const double frequency = note_frequency(note.pitch);
  Phase phase, vibrato;
  Lowpass tone_filter(7000.0, rate);
  const std::size_t length = sample_count(envelope.length(note.gate), mix.sample_rate());
  for (std::size_t i = 0; i < length; ++i) {
    const double time = static_cast<double>(i) / rate;
    // Vibrato only on a note held long enough to hear it, and easing in.
    const double wobble = 0.004 * smooth_step((time - 0.12) / 0.2) * sine(vibrato.step(5.5, rate));
    tone_filter.set_cutoff(2200.0 + 4800.0 * (1.0 - smooth_step(time / 0.3)), rate);
    const double tone = tone_filter.step(kTone.at(phase.step(frequency * (1.0 + wobble), rate)));
    mix.add(note.start + i, note.velocity * envelope.level(time, note.gate) * tone);
  }
}

Mix echo(const Mix& dry, std::size_t delay, double feedback, double damping_cutoff) {
  Mix wet(dry.sample_rate(), dry.size(), dry.loops());
  if (delay == 0 || dry.size() == 0) return wet;
  std::vector<double> line(delay, 0.0);
  Lowpass damping(damping_cutoff, dry.sample_rate());
  // Once round a loop leaves the repeats of its last bars waiting in the line; the second time
  // round they land on the first bars, and the repeats have died away long before a third.
  const int passes = dry.loops() ? 2 : 1;
  std::size_t position = 0;
  for (int pass = 0; pass < passes; ++pass) {
    for (std::size_t i = 0; i < dry.size(); ++i) {
      const double repeat = damping.step(line[position]);
      line[position] = dry[i] + feedback * repeat;
      wet[i] = repeat;
      position = (position + 1) % delay;
    }
  }
  return wet;
}

std::vector<std::int16_t> to_pcm(Mix mix, double peak, double fade_in_seconds,
                                 double fade_out_seconds) {
  const std::size_t size = mix.size();
  const auto fade_gain = [](std::size_t i, std::size_t length) {
    // Raised cosine, 0 at the very end sample and 1 where the fade meets the sound.
    const double u = static_cast<double>(i) / static_cast<double>(length);
    return 0.5 - 0.5 * sine(0.25 + 0.5 * u);
  };
  const std::size_t fade_in = std::min(size, sample_count(fade_in_seconds, mix.sample_rate()));
  const std::size_t fade_out = std::min(size, sample_count(fade_out_seconds, mix.sample_rate()));
  for (std::size_t i = 0; i < fade_in; ++i) mix[i] *= fade_gain(i, fade_in);
  for (std::size_t i = 0; i < fade_out; ++i) mix[size - 1 - i] *= fade_gain(i, fade_out);

  double loudest = 0.0;
  for (std::size_t i = 0; i < size; ++i) loudest = std::max(loudest, std::abs(mix[i]));
  const double scale = loudest > 0.0 ? peak * 32767.0 / loudest : 0.0;
  std::vector<std::int16_t> pcm(size);
  for (std::size_t i = 0; i < size; ++i) {
    pcm[i] = static_cast<std::int16_t>(std::clamp(std::lround(mix[i] * scale), -32767L, 32767L));
  }
  return pcm;
}

}  // namespace nearsight::sounds
