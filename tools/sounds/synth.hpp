#pragma once
// The building blocks of the game's sounds: oscillators, envelopes, filters, an echo, a mix that
// can wrap round for a loop, and the instruments made from them.
//
// The generated files are committed and tested byte for byte, so the same bytes must come out on
// every machine. That is why everything here sticks to exactly rounded operations on doubles
// (+ - * /, floor, rounding to integers): the sine is our own polynomial and pitches come from a
// table, never from the maths library's sin, exp or pow, whose last bits differ between systems.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace nearsight::sounds {

// sin(2π · turns): the unit of phase everywhere here is a whole cycle.
double sine(double turns);

// Equal temperament with A4 (MIDI note 69) at 440 Hz.
double note_frequency(int midi_note);

// 0 at 0, 1 at 1, with flat ends: for swells and fades that neither start nor stop abruptly.
double smooth_step(double u);

// One cycle of a waveform made of harmonics of the given amplitudes (the first is the
// fundamental), read with linear interpolation. Few harmonics that fall off fast give the soft
// timbres; everything stays well below the Nyquist frequency at the pitches we play.
class Wavetable {
 public:
  explicit Wavetable(std::initializer_list<double> harmonics);
  double at(double turns) const;

 private:
  std::vector<double> cycle_;
};

// A phase in turns kept within [0, 1), so that a long note keeps its precision.
class Phase {
 public:
  explicit Phase(double start = 0.0) : turns_(start) {}
  // The phase for this sample; then moves on by one sample at `frequency`.
  double step(double frequency, double sample_rate);

 private:
  double turns_;
};

// Attack, decay to a sustain level, and a release from wherever the note was when it let go.
// All times in seconds; `gate` is how long the note is held.
struct Envelope {
  double attack = 0.005;
  double decay = 0.1;
  double sustain = 1.0;
  double release = 0.1;

  double level(double time, double gate) const;
  double length(double gate) const { return gate + release; }

 private:
  double held_level(double time) const;
};

// A one-pole low-pass filter. The cutoff maps to the coefficient by w / (1 + w) rather than the
// exact exponential: close enough at the cutoffs we use and free of the maths library.
class Lowpass {
 public:
  Lowpass(double cutoff, double sample_rate) { set_cutoff(cutoff, sample_rate); }
  void set_cutoff(double cutoff, double sample_rate);
  double step(double input);

 private:
  double coefficient_ = 1.0;
  double state_ = 0.0;
};

// Sound being built, as doubles. A looping mix folds whatever runs past its end back onto its
// start, so tails of the last notes sound under the first ones just as they do when the game
// plays the loop round.
class Mix {
 public:
  Mix(int sample_rate, std::size_t length, bool loops)
      : sample_rate_(sample_rate), samples_(length, 0.0), loops_(loops) {}
  Mix(int sample_rate, double seconds, bool loops);

  int sample_rate() const { return sample_rate_; }
  std::size_t size() const { return samples_.size(); }
  bool loops() const { return loops_; }
  void add(std::size_t index, double value);
  double operator[](std::size_t index) const { return samples_[index]; }
  double& operator[](std::size_t index) { return samples_[index]; }
  void add_mix(const Mix& other, double gain);

 private:
  int sample_rate_;
  std::vector<double> samples_;
  bool loops_;
};

// A note handed to an instrument: start sample, held time in seconds, MIDI pitch, loudness.
struct Note {
  std::size_t start = 0;
  double gate = 0.1;
  int pitch = 69;
  double velocity = 1.0;
};

// The instruments. Each adds one note into the mix, release included.
inline constexpr double kPadRelease = 1.8;    // seconds; the music plans its loop point around it
void play_pad(Mix& mix, const Note& note);    // slow, slightly detuned, gently breathing
void play_bass(Mix& mix, const Note& note);   // round and low, mostly fundamental
void play_pluck(Mix& mix, const Note& note);  // short soft pluck for arpeggios
void play_bell(Mix& mix, const Note& note);   // mellow frequency-modulated bell for the tune
void play_glass(Mix& mix, const Note& note);  // bright, glinting bell for the key
void play_brass(Mix& mix, const Note& note);  // bright pluck with a full spread of harmonics

// Repeats of `dry` every `delay` samples, each `feedback` times softer and a little duller,
// without the dry signal itself. On a looping mix the repeats run round the loop until they have
// settled, so the echoes of the last bars land on the first ones.
Mix echo(const Mix& dry, std::size_t delay, double feedback, double damping_cutoff);

// The finished sound as 16-bit samples: raised-cosine fades at both ends so that playback starts
// and stops at silence, then scaled so that its loudest sample sits at `peak` of full scale.
std::vector<std::int16_t> to_pcm(Mix mix, double peak, double fade_in_seconds,
                                 double fade_out_seconds);

}  // namespace nearsight::sounds
