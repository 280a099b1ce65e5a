// The game's sounds: the committed files are exactly what the synthesizer makes now, the mixer
// reads them as we mean them, they start and end at silence, and the music goes round without a
// click or a gap.

#include "sounds/sounds.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/types.hpp"
#include "sounds/synth.hpp"
#include "sounds/wav.hpp"

namespace nearsight::testing {
namespace {

std::filesystem::path sound_file(Sound sound) {
  return std::filesystem::path(NEARSIGHT_SOURCE_ASSETS) / "sounds" /
         (std::string(sound_name(sound)) + ".wav");
}

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file as a reader sees it, decoded here rather than by the writer under test, so that a
// wrong header field cannot agree with itself.
struct WavFile {
  std::string problem;  // empty when the chunks are all where they belong
  int format = 0;
  int channels = 0;
  int sample_rate = 0;
  int byte_rate = 0;
  int block_align = 0;
  int bits = 0;
  std::vector<std::int16_t> samples;
};

WavFile parse_wav(const std::vector<std::uint8_t>& bytes) {
  WavFile wav;
  const auto u16 = [&](std::size_t at) { return bytes[at] | bytes[at + 1] << 8; };
  const auto u32 = [&](std::size_t at) {
    return static_cast<std::size_t>(u16(at)) | static_cast<std::size_t>(u16(at + 2)) << 16;
  };
  const auto tag = [&](std::size_t at) {
    return std::string(reinterpret_cast<const char*>(bytes.data()) + at, 4);
  };
  if (bytes.size() < 12 || tag(0) != "RIFF" || tag(8) != "WAVE") {
    wav.problem = "not a RIFF WAVE file";
    return wav;
  }
  if (u32(4) != bytes.size() - 8) wav.problem = "RIFF size is not the file size less 8";
  bool have_format = false;
  bool have_data = false;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::size_t size = u32(at + 4);
    const std::size_t body = at + 8;
    if (body + size > bytes.size()) {
      wav.problem = "chunk " + tag(at) + " runs past the end";
      return wav;
    }
    if (tag(at) == "fmt " && size >= 16) {
      have_format = true;
      wav.format = u16(body);
      wav.channels = u16(body + 2);
      wav.sample_rate = static_cast<int>(u32(body + 4));
      wav.byte_rate = static_cast<int>(u32(body + 8));
      wav.block_align = u16(body + 12);
      wav.bits = u16(body + 14);
    } else if (tag(at) == "data") {
      have_data = true;
      for (std::size_t i = 0; i + 1 < size; i += 2) {
        wav.samples.push_back(static_cast<std::int16_t>(u16(body + i)));
      }
    }
    at = body + size + size % 2;  // chunks are padded to an even length
  }
  if (!have_format || !have_data) wav.problem = "no fmt or no data chunk";
  return wav;
}

double rms(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(samples[i]) * samples[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

// Start and end this close to zero and playback neither starts nor stops with a click.
constexpr int kNearSilence = 64;

TEST(SoundFiles, AreWhatTheSynthesizerMakesNow) {
  for (int i = 0; i < kSoundCount; ++i) {
    const auto sound = static_cast<Sound>(i);
    SCOPED_TRACE(sound_file(sound).string());
    const std::vector<std::uint8_t> committed = read_bytes(sound_file(sound));
    const std::vector<std::uint8_t> made = sounds::wav_bytes(sounds::make_sound(sound));
    ASSERT_EQ(committed.size(), made.size()) << "regenerate with nearsight-make-sounds";
    const auto difference = std::mismatch(committed.begin(), committed.end(), made.begin());
    EXPECT_TRUE(difference.first == committed.end())
        << "first differs at byte " << (difference.first - committed.begin())
        << "; regenerate with nearsight-make-sounds";
  }
}

// Each file at its level in the mix, the effects louder than the music, and all five together
// under full scale.
TEST(SoundFiles, FormatLengthAndLevel) {
  struct Expected {
    Sound sound;
    int sample_rate;
    double shortest, longest;  // seconds
    double peak;               // fraction of full scale
  };
  const Expected table[] = {
      {Sound::amiga, 44100, 1.5, 2.5, 0.20},    // done before the 2.5 s boot screen
      {Sound::music, 22050, 30.0, 61.0, 0.13},  // under 2.7 MB
      {Sound::blip, 44100, 0.15, 0.3, 0.19},    {Sound::flagsound, 44100, 0.6, 1.0, 0.23},
      {Sound::keysound, 44100, 0.3, 0.5, 0.20},
  };
  double all_at_once = 0;
  ASSERT_EQ(std::size(table), static_cast<std::size_t>(kSoundCount));
  for (const Expected& expected : table) {
    SCOPED_TRACE(sound_file(expected.sound).string());
    const WavFile wav = parse_wav(read_bytes(sound_file(expected.sound)));
    ASSERT_EQ(wav.problem, "");
    EXPECT_EQ(wav.format, 1);  // PCM
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.bits, 16);
    EXPECT_EQ(wav.sample_rate, expected.sample_rate);
    EXPECT_EQ(wav.byte_rate, 2 * expected.sample_rate);
    EXPECT_EQ(wav.block_align, 2);
    ASSERT_FALSE(wav.samples.empty());

    const double seconds = static_cast<double>(wav.samples.size()) / expected.sample_rate;
    EXPECT_GE(seconds, expected.shortest);
    EXPECT_LE(seconds, expected.longest);
    int peak = 0;
    for (const std::int16_t sample : wav.samples) peak = std::max(peak, std::abs(sample));
    EXPECT_NEAR(peak, expected.peak * 32767, 1.0);
    EXPECT_NEAR(sounds::peak_of(expected.sound), expected.peak, 1e-12);
    if (expected.sound != Sound::music) {
      EXPECT_GT(peak, sounds::peak_of(Sound::music) * 32767) << "over the music";
    }
    all_at_once += peak;
    EXPECT_LE(std::abs(wav.samples.front()), kNearSilence);
    EXPECT_LE(std::abs(wav.samples.back()), kNearSilence);
  }
  EXPECT_LE(all_at_once, 0.95 * 32767) << "all five at their peaks at once would clip";
}

TEST(SoundMusic, LoopsWithoutAClickOrAGap) {
  const sounds::Clip music = sounds::make_sound(Sound::music);
  const std::vector<std::int16_t>& samples = music.samples;
  const auto second = static_cast<std::size_t>(music.sample_rate);
  ASSERT_GE(samples.size(), 30 * second);
  EXPECT_LE(std::abs(samples.back() - samples.front()), kNearSilence);

  // The fades at the loop point must not be hiding a cut: by the last tenth of a second the
  // music has let its notes ring off and is far below its usual level.
  const double overall = rms(samples, 0, samples.size());
  const double before_loop = rms(samples, samples.size() - second / 10, samples.size());
  EXPECT_LT(before_loop, overall / 4) << "still sounding at the loop point";

  // Yet it never drops out for long: every whole second keeps at least a quarter of the level.
  for (std::size_t from = 0; from + second <= samples.size(); from += second) {
    EXPECT_GT(rms(samples, from, from + second), overall / 4)
        << "quiet second at " << from / second << " s";
  }
}

// The game plays the music round and round, so its last sample is followed by its first. Going
// over the join must sound like going from any sample to the next: no step there larger than an
// ordinary one, and no sample anywhere round the loop (the join included) that jumps out of its
// neighbourhood the way a click does. A click is a kink, a sudden change of slope, which shows as
// a second difference far above those around it.
TEST(SoundMusic, GoesOverTheJoinLikeFromAnySampleToTheNext) {
  const sounds::Clip music = sounds::make_sound(Sound::music);
  const std::vector<std::int16_t>& samples = music.samples;
  const std::size_t n = samples.size();
  ASSERT_GT(n, 1000u);
  const auto at = [&](std::size_t i) { return static_cast<double>(samples[i % n]); };

  std::vector<double> steps;
  for (std::size_t i = 0; i + 1 < n; ++i) steps.push_back(std::abs(at(i + 1) - at(i)));
  std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2),
                   steps.end());
  const double median_step = steps[steps.size() / 2];
  EXPECT_LE(std::abs(at(0) - at(n - 1)), median_step) << "the join is a jump";

  // Second differences round the loop, each against the others within 5 ms either side.
  std::vector<double> bends(n);
  for (std::size_t i = 0; i < n; ++i) bends[i] = at(i + 1) - 2 * at(i) + at(i + n - 1);
  std::vector<double> running(n + 1, 0.0);
  for (std::size_t i = 0; i < n; ++i) running[i + 1] = running[i] + bends[i] * bends[i];
  const auto energy = [&](std::size_t from, std::size_t to) {  // circular, [from, to)
    return from <= to ? running[to] - running[from] : running[n] - running[from] + running[to];
  };
  const std::size_t reach = static_cast<std::size_t>(music.sample_rate) / 200;
  constexpr double kClick = 10.0;  // the music's own notes stay under 5 times their neighbourhood
  constexpr double kFloor = 8.0;   // kinks this small are inaudible whatever surrounds them
  int clicks = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double around = energy((i + n - reach) % n, (i + reach + 1) % n) - bends[i] * bends[i];
    const double ordinary = std::sqrt(around / static_cast<double>(2 * reach));
    if (std::abs(bends[i]) > kClick * ordinary + kFloor && ++clicks <= 5) {
      ADD_FAILURE() << "click at sample " << i << " (" << static_cast<double>(i) / music.sample_rate
                    << " s): bend " << bends[i] << " against " << ordinary << " around it";
    }
  }
  EXPECT_EQ(clicks, 0);
}

// The finished sound is scaled to its peak, never cut off at full scale: however loud the mix,
// the loudest sample lands on the peak and the others keep their proportions to it.
TEST(SoundSynth, FinishedSoundIsScaledNotClipped) {
  struct Case {
    std::vector<double> mix;
    double peak;
  };
  for (const Case& c : std::vector<Case>{{{3.0, -6.0, 1.5, 0.0, 5.9}, 0.89},
                                         {{0.001, -0.0005, 0.0002}, 0.5},
                                         {{40.0, 40.0, -40.0}, 1.0}}) {
    sounds::Mix mix(44100, c.mix.size(), false);
    for (std::size_t i = 0; i < c.mix.size(); ++i) mix[i] = c.mix[i];
    const std::vector<std::int16_t> pcm = sounds::to_pcm(mix, c.peak, 0.0, 0.0);
    ASSERT_EQ(pcm.size(), c.mix.size());
    double loudest = 0;
    for (const double v : c.mix) loudest = std::max(loudest, std::abs(v));
    for (std::size_t i = 0; i < pcm.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(pcm[i], c.mix[i] / loudest * c.peak * 32767, 0.5);
      EXPECT_LE(std::abs(pcm[i]), 32767);
    }
  }
}

TEST(SoundSynth, SineAndPitchesMatchTheirFormulas) {
  const double pi = std::acos(-1.0);
  for (const double turns : {-1.75, -0.3, 0.0, 0.1, 0.25, 0.26, 0.5, 0.74, 0.999, 12345.678}) {
    EXPECT_NEAR(sounds::sine(turns), std::sin(2 * pi * turns), 1e-9) << "at " << turns << " turns";
  }
  struct Pitch {
    int midi_note;
    double hertz;
  };
  for (const Pitch pitch : {Pitch{69, 440.0}, Pitch{57, 220.0}, Pitch{60, 261.6255653},
                            Pitch{45, 110.0}, Pitch{68, 415.3046976}, Pitch{96, 2093.0045224}}) {
    EXPECT_NEAR(sounds::note_frequency(pitch.midi_note), pitch.hertz, 1e-6)
        << "MIDI note " << pitch.midi_note;
  }
}

}  // namespace
}  // namespace nearsight::testing
