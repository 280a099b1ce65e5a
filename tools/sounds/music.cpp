// The music of the title screen and of a run: calm, a little mysterious, in A minor at 75 beats a
// minute. Sixteen bars go round: an eight-bar progression twice, the pad, bass and arpeggio
// alone the first four bars, then the tune in three phrases. Both halves end on E, the chord that
// leads back to A minor, and the last bar thins out and lets everything ring off before the loop
// point so that the start follows on as if it were the next bar.

#include "sounds/music.hpp"

#include <cstddef>
#include <vector>

#include "sounds/sounds.hpp"
#include "sounds/synth.hpp"

namespace nearsight::sounds {
namespace {

// 22050 Hz keeps the file near two megabytes; nothing in the music goes above 6 kHz.
constexpr int kRate = 22050;
constexpr std::size_t kStep = 4410;  // a sixteenth note at 75 beats a minute, in samples
constexpr int kStepsPerBar = 16;
constexpr int kProgressionBars = 8;
constexpr int kBars = 2 * kProgressionBars;

constexpr double step_seconds(int steps) { return static_cast<double>(steps * kStep) / kRate; }
constexpr std::size_t at_step(int step) { return static_cast<std::size_t>(step) * kStep; }

// How many whole steps the pad needs to die away once let go.
constexpr int kPadReleaseSteps = [] {
  int steps = 0;
  while (step_seconds(steps) < kPadRelease) ++steps;
  return steps;
}();

struct Chord {
  int start;                  // in steps from the start of the progression
  int length;                 // in steps
  std::vector<int> pad;       // MIDI pitches
  std::vector<int> arpeggio;  // four pitches, low to high, above the pad
};

// Am9 Fmaj9 Cmaj7 G6/9, Am9 Fmaj9 Dm9 Esus4-E, voiced close around middle C so that each chord
// moves to the next by a step or two.
const std::vector<Chord>& progression() {
  static const std::vector<Chord> chords = {
      {0, 16, {57, 60, 64, 67, 71}, {76, 79, 81, 83}},   // Am9
      {16, 16, {53, 57, 60, 64, 67}, {72, 76, 79, 81}},  // Fmaj9
      {32, 16, {55, 59, 60, 64, 67}, {72, 76, 79, 83}},  // Cmaj7
      {48, 16, {55, 59, 62, 64, 69}, {71, 74, 79, 81}},  // G6/9
      {64, 16, {57, 60, 64, 67, 71}, {76, 79, 81, 83}},  // Am9
      {80, 16, {53, 57, 60, 64, 67}, {72, 76, 79, 81}},  // Fmaj9
      {96, 16, {53, 57, 60, 62, 64}, {74, 76, 77, 81}},  // Dm9
      {112, 8, {52, 57, 59, 64}, {71, 76, 81, 83}},      // Esus4
      {120, 8, {52, 56, 59, 64}, {71, 76, 80, 83}},      // E
  };
  return chords;
}

// One bass note a bar, the root of its chord.
constexpr int kBassRoots[kProgressionBars] = {45, 41, 48, 43, 45, 41, 38, 40};

// The tune, bar by bar from the start of the loop: step within the bar, length in steps, pitch.
struct TuneNote {
  int step;
  int length;
  int pitch;
};
struct TuneBar {
  int bar;
  std::vector<TuneNote> notes;
};

const std::vector<TuneBar>& tune() {
  static const std::vector<TuneBar> bars = {
      // A question, left hanging on the E chord.
      {4, {{0, 6, 76}, {6, 2, 74}, {8, 8, 72}}},
      {5, {{0, 4, 69}, {4, 4, 72}, {8, 8, 79}}},
      {6, {{0, 6, 77}, {6, 2, 76}, {8, 4, 74}, {12, 4, 72}}},
      {7, {{0, 10, 71}, {12, 4, 68}}},
      // The answer climbs higher and comes to rest on A.
      {8, {{0, 2, 69}, {2, 2, 72}, {4, 4, 76}, {8, 8, 81}}},
      {9, {{0, 6, 79}, {6, 2, 77}, {8, 8, 76}}},
      {10, {{0, 6, 74}, {6, 2, 72}, {8, 4, 71}, {12, 4, 67}}},
      {11, {{0, 14, 69}}},
      // The question again, reaching further, and left open on the leading note G sharp.
      {12, {{0, 6, 76}, {6, 2, 74}, {8, 4, 72}, {12, 4, 76}}},
      {13, {{0, 8, 81}, {8, 4, 79}, {12, 4, 76}}},
      {14, {{0, 6, 77}, {6, 2, 76}, {8, 4, 74}, {12, 2, 72}, {14, 2, 74}}},
      {15, {{0, 8, 71}, {8, 4, 68}}},
  };
  return bars;
}

// The order the arpeggio walks its four pitches in, one per eighth note: up and back down.
constexpr int kArpeggioWalk[8] = {0, 1, 2, 3, 2, 1, 0, 1};

void play_harmony(Mix& pads, Mix& bass, Mix& plucks) {
  for (int round = 0; round < 2; ++round) {
    const int offset = round * kProgressionBars * kStepsPerBar;
    for (const Chord& chord : progression()) {
      const int start = offset + chord.start;
      const int bar = start / kStepsPerBar;
      const bool last_bar = bar == kBars - 1;
      const bool bar_start = chord.start % kStepsPerBar == 0;
      // In the last bar the pad lets go of the Esus4 early and leaves the E to the bass, the tune
      // and the arpeggio: its long release then ends right at the loop point.
      if (!last_bar || bar_start) {
        const int held = last_bar ? kStepsPerBar - kPadReleaseSteps : chord.length;
        for (const int pitch : chord.pad) {
          play_pad(pads, {at_step(start), step_seconds(held), pitch, 1.0});
        }
      }
      // The arpeggio steps in quarter notes while the pad settles in, in eighths once the tune
      // is under way, and back in quarters for the last chord, the breath before the loop.
      const bool sparse = bar < 4 || (last_bar && !bar_start);
      const int spacing = sparse ? 4 : 2;
      for (int step = 0; step < chord.length; step += spacing) {
        if (last_bar && step + chord.start % kStepsPerBar >= 12) break;
        // In quarters the walk is simply up the four pitches, once a bar.
        const int walk = ((chord.start + step) % kStepsPerBar) / spacing;
        const int pitch = chord.arpeggio[static_cast<std::size_t>(kArpeggioWalk[walk])];
        play_pluck(plucks, {at_step(start + step), 0.35, pitch, 1.0});
      }
    }
    for (int bar = 0; bar < kProgressionBars; ++bar) {
      const int start = offset + bar * kStepsPerBar;
      // The E bars are cut shorter so that their bass has died away before the A comes in.
      const int length = bar == kProgressionBars - 1 ? 10 : 14;
      play_bass(bass, {at_step(start), step_seconds(length), kBassRoots[bar], 1.0});
    }
  }
}

}  // namespace

Clip make_title_music() {
  const std::size_t length = at_step(kBars * kStepsPerBar);
  Mix pads(kRate, length, true), bass(kRate, length, true), plucks(kRate, length, true),
      bells(kRate, length, true);
  play_harmony(pads, bass, plucks);
  for (const TuneBar& bar : tune()) {
    for (const TuneNote& note : bar.notes) {
      play_bell(bells, {at_step(bar.bar * kStepsPerBar + note.step), step_seconds(note.length),
                        note.pitch, 1.0});
    }
  }

  // A dotted-eighth echo on the tune and the arpeggio: the notes carry on into the dark.
  Mix lead(kRate, length, true);
  lead.add_mix(bells, 0.4);
  lead.add_mix(plucks, 0.1);
  const Mix echoes = echo(lead, 3 * kStep, 0.4, 2500.0);

  Mix music(kRate, length, true);
  music.add_mix(pads, 0.16);
  music.add_mix(bass, 0.35);
  music.add_mix(lead, 1.0);
  music.add_mix(echoes, 0.4);
  return {kRate, to_pcm(music, peak_of(Sound::music), 0.01, 0.01)};
}

}  // namespace nearsight::sounds
