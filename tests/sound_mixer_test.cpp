// The desktop's own mixer, on samples made here: what a voice plays, at the output's rate and at
// half of it, clamped, looped, started over, at a volume, and without allocating on the audio
// thread; and the music's file mapped, read and given back page by page.

#include "adapters/sdl/sound_mixer.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "adapters/sdl/mapped_wav.hpp"
#include "sounds/wav.hpp"
#include "support/allocation_count.hpp"

namespace nearsight {
namespace {

namespace fs = std::filesystem;

constexpr int kRate = 44100;

SoundSamples mono(const std::vector<std::int16_t>& samples, int rate = kRate) {
  return {samples.data(), samples.size(), 1, rate};
}

// `frames` frames of the mixer's output, as (left, right) pairs in one vector.
std::vector<std::int16_t> mixed(SoundMixer& mixer, std::size_t frames) {
  std::vector<std::int16_t> out(2 * frames, 12345);  // every sample is written over
  mixer.mix(out.data(), frames);
  return out;
}

std::vector<std::int16_t> left(const std::vector<std::int16_t>& stereo) {
  std::vector<std::int16_t> channel;
  for (std::size_t i = 0; i < stereo.size(); i += 2) channel.push_back(stereo[i]);
  return channel;
}

TEST(SoundMixerTest, AtTheOutputsRateTheSamplesPassAsTheyAreMonoToBothSides) {
  const std::vector<std::int16_t> ramp = {-32768, -1000, -1, 0, 1, 7, 1000, 32767};
  const std::vector<std::int16_t> pairs = {100, -100, 200, -200, 300, -300};
  SoundMixer mixer(kRate);
  mixer.set_sound(0, mono(ramp));
  mixer.set_sound(1, SoundSamples{pairs.data(), 3, 2, kRate});
  mixer.play(0, false);
  std::vector<std::int16_t> out = mixed(mixer, ramp.size() + 2);
  for (std::size_t i = 0; i < ramp.size(); ++i) {
    EXPECT_EQ(out[2 * i], ramp[i]) << i;
    EXPECT_EQ(out[2 * i + 1], ramp[i]) << i;
  }
  EXPECT_EQ(out[2 * ramp.size()], 0) << "silence after a sound played once";
  EXPECT_FALSE(mixer.playing(0));

  mixer.play(1, false);
  out = mixed(mixer, 4);
  EXPECT_EQ(out, (std::vector<std::int16_t>{100, -100, 200, -200, 300, -300, 0, 0}));
  EXPECT_EQ(mixed(mixer, 3), std::vector<std::int16_t>(6, 0)) << "nothing plays unasked";
}

// However loud the voices together, the output is their sum cut to the 16-bit range.
TEST(SoundMixerTest, TheSumIsClampedNeverWrappedRound) {
  struct Case {
    std::int16_t a, b, c;
    std::int16_t heard;
  };
  for (const Case k : {Case{30000, 30000, 0, 32767}, Case{-30000, -30000, -30000, -32768},
                       Case{32767, 32767, -32768, 32766}, Case{20000, 12767, 0, 32767},
                       Case{-20000, -12768, 0, -32768}, Case{-20000, -12769, 0, -32768}}) {
    SCOPED_TRACE(std::to_string(k.a) + " " + std::to_string(k.b) + " " + std::to_string(k.c));
    const std::vector<std::int16_t> a(4, k.a), b(4, k.b), c(4, k.c);
    SoundMixer mixer(kRate);
    mixer.set_sound(0, mono(a));
    mixer.set_sound(1, mono(b));
    mixer.set_sound(2, mono(c));
    for (int voice = 0; voice < 3; ++voice) mixer.play(voice, false);
    EXPECT_EQ(left(mixed(mixer, 4)), std::vector<std::int16_t>(4, k.heard));
  }
}

// A sound played again starts over from its first sample: one copy, never two.
TEST(SoundMixerTest, PlayedAgainASoundStartsOver) {
  std::vector<std::int16_t> ramp(100);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::int16_t>(i + 1);
  SoundMixer mixer(kRate);
  mixer.set_sound(3, mono(ramp));
  mixer.play(3, false);
  EXPECT_EQ(left(mixed(mixer, 30)).back(), 30);
  EXPECT_EQ(mixer.position(3), 30u);
  mixer.play(3, false);
  const std::vector<std::int16_t> again = left(mixed(mixer, 100));
  EXPECT_EQ(again, ramp);
  mixer.play(3, true);
  mixer.stop_all();
  EXPECT_FALSE(mixer.playing(3));
  EXPECT_EQ(left(mixed(mixer, 5)), std::vector<std::int16_t>(5, 0));
}

TEST(SoundMixerTest, ALoopedSoundGoesOnRoundItsJoinUntilStopped) {
  const std::vector<std::int16_t> three = {5, 6, 7};
  SoundMixer mixer(kRate);
  mixer.set_sound(1, mono(three));
  mixer.play(1, true);
  EXPECT_EQ(left(mixed(mixer, 8)), (std::vector<std::int16_t>{5, 6, 7, 5, 6, 7, 5, 6}));
  EXPECT_TRUE(mixer.playing(1));
  // Across the calls as within one, and through more than one block of the mix.
  const std::vector<std::int16_t> long_run = left(mixed(mixer, 1000));
  for (std::size_t i = 0; i < long_run.size(); ++i) {
    ASSERT_EQ(long_run[i], three[(i + 8) % 3]) << i;
  }
  mixer.stop(1);
  EXPECT_EQ(left(mixed(mixer, 2)), std::vector<std::int16_t>(2, 0));
}

// SDL_mixer's scale, kept: a sample times the volume over 128, rounded toward zero; out of range
// is clamped; a change is heard at the next sample, in what plays.
TEST(SoundMixerTest, TheVolumeScalesEachSampleAsSdlMixerDid) {
  const std::vector<std::int16_t> samples = {8000, -8000, 6226, -3, 3, 32767};
  struct Case {
    int volume;
    std::vector<std::int16_t> heard;
  };
  for (const Case& c :
       {Case{128, {8000, -8000, 6226, -3, 3, 32767}}, Case{64, {4000, -4000, 3113, -1, 1, 16383}},
        Case{96, {6000, -6000, 4669, -2, 2, 24575}}, Case{0, {0, 0, 0, 0, 0, 0}},
        Case{500, {8000, -8000, 6226, -3, 3, 32767}}, Case{-4, {0, 0, 0, 0, 0, 0}}}) {
    SCOPED_TRACE(c.volume);
    SoundMixer mixer(kRate);
    mixer.set_sound(0, mono(samples));
    mixer.play(0, false);
    mixer.set_volume(0, c.volume);
    EXPECT_EQ(left(mixed(mixer, samples.size())), c.heard);
  }
  SoundMixer mixer(kRate);
  mixer.set_sound(0, mono(samples));
  mixer.play(0, false);
  EXPECT_EQ(left(mixed(mixer, 1)).front(), 8000);
  mixer.set_volume(0, 64);
  EXPECT_EQ(left(mixed(mixer, 1)).front(), -4000) << "at once, in the sound playing";
}

// The music is made at half the output's rate: every other output frame is one of its samples as
// it is, the ones between lie on the band-limited curve through them, and a level stays that
// level.
TEST(SoundMixerTest, ASoundAtHalfTheRateIsResampledOntoItsOwnCurve) {
  constexpr int kHalf = kRate / 2;
  constexpr double pi = std::numbers::pi;
  std::vector<std::int16_t> sine(kHalf);  // a second of 1 kHz
  for (std::size_t i = 0; i < sine.size(); ++i) {
    sine[i] = static_cast<std::int16_t>(std::lround(10000 * std::sin(2 * pi * 1000.0 * i / kHalf)));
  }
  SoundMixer mixer(kRate);
  mixer.set_sound(0, mono(sine, kHalf));
  mixer.play(0, false);
  const std::vector<std::int16_t> out = left(mixed(mixer, 2 * sine.size() + 4));
  double worst = 0;
  for (std::size_t i = 0; i < sine.size(); ++i) {
    ASSERT_EQ(out[2 * i], sine[i]) << i;
    // Away from the ends, where the filter reaches past the sound into silence.
    if (i < 16 || i + 16 > sine.size()) continue;
    const double between = 10000 * std::sin(2 * pi * 1000.0 * (i + 0.5) / kHalf);
    worst = std::max(worst, std::abs(out[2 * i + 1] - between));
  }
  // Straight lines between the samples would be 100 out here; the filter is within a few steps.
  EXPECT_LT(worst, 8.0);
  EXPECT_EQ(out[2 * sine.size() + 2], 0) << "over at its end";

  const std::vector<std::int16_t> level(1000, -12000);
  mixer.set_sound(1, mono(level, kHalf));
  mixer.play(1, true);
  const std::vector<std::int16_t> steady = left(mixed(mixer, 4000));
  for (const std::int16_t sample : steady) ASSERT_EQ(sample, -12000);
}

// The audio thread's whole work, for a long run of every voice playing, resampled and looped,
// makes no allocation.
TEST(SoundMixerTest, MixingAllocatesNothing) {
  const std::vector<std::int16_t> samples(5000, 1000);
  SoundMixer mixer(kRate);
  for (int voice = 0; voice < SoundMixer::kVoices; ++voice) {
    mixer.set_sound(voice, mono(samples, voice % 2 == 0 ? kRate : kRate / 2));
    mixer.play(voice, voice % 3 == 0);
  }
  std::vector<std::int16_t> out(2 * 1024);
  const long long before = allocations_so_far();
  for (int call = 0; call < 100; ++call) mixer.mix(out.data(), 1024);
  EXPECT_EQ(allocations_so_far(), before);
}

class WavDir {
 public:
  WavDir() : dir_(fs::temp_directory_path() / ("nearsight_wav_" + std::to_string(getpid()))) {
    fs::create_directories(dir_);
  }
  ~WavDir() { fs::remove_all(dir_); }
  fs::path write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    const fs::path file = dir_ / name;
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return file;
  }

 private:
  fs::path dir_;
};

TEST(MappedWavTest, TheSamplesAreTheFilesAsTheSynthesizerWroteThem) {
  const WavDir dir;
  std::vector<std::int16_t> samples(3000);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<std::int16_t>(static_cast<int>(i * 37 % 65536) - 32768);
  }
  const fs::path file = dir.write("music.wav", sounds::wav_bytes({22050, samples}));
  MappedWav wav;
  ASSERT_EQ(wav.open(file), "");
  EXPECT_EQ(wav.samples().rate, 22050);
  EXPECT_EQ(wav.samples().channels, 1);
  ASSERT_EQ(wav.samples().frames, samples.size());
  EXPECT_EQ(std::vector<std::int16_t>(wav.samples().data, wav.samples().data + samples.size()),
            samples);
}

// What is not a 16-bit PCM WAV is refused with why; nothing stays mapped.
TEST(MappedWavTest, WhatIsNotASoundOfTheGamesIsRefusedWithWhy) {
  const WavDir dir;
  std::vector<std::uint8_t> good = sounds::wav_bytes({44100, std::vector<std::int16_t>(10, 1)});
  std::vector<std::uint8_t> eight_bit = good;
  eight_bit[34] = 8;  // bits a sample
  std::vector<std::uint8_t> float_tag = good;
  float_tag[20] = 3;  // IEEE float
  std::vector<std::uint8_t> no_format = good;
  no_format[12] = 'x';  // "fmt " no more
  std::vector<std::uint8_t> no_data = good;
  no_data[36] = 'x';
  const std::string text = "not a sound\n";
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* why;
  };
  for (const Case& c : {Case{"text", {text.begin(), text.end()}, "not a RIFF WAVE file"},
                        Case{"empty", {}, "not a RIFF WAVE file"},
                        Case{"eight_bit", eight_bit, "not 16-bit PCM in one or two channels"},
                        Case{"float", float_tag, "not 16-bit PCM in one or two channels"},
                        Case{"no_format", no_format, "no format chunk before the samples"},
                        Case{"no_data", no_data, "no samples"}}) {
    SCOPED_TRACE(c.name);
    MappedWav wav;
    EXPECT_EQ(wav.open(dir.write(c.name, c.bytes)), c.why);
    EXPECT_EQ(wav.samples().data, nullptr);
  }
  MappedWav wav;
  EXPECT_EQ(wav.open("/nonexistent/music.wav"), "No such file or directory");
  // A file cut short plays what it holds.
  good.resize(good.size() - 7);
  EXPECT_EQ(wav.open(dir.write("short", good)), "");
  EXPECT_EQ(wav.samples().frames, 6u);
}

// The kilobytes of the game's memory that the map holding `address` takes (its Rss in smaps).
long resident_kib(const void* address) {
  std::ifstream smaps("/proc/self/smaps");
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t from = 0;
    std::uintptr_t to = 0;
    char dash = 0;
    std::istringstream fields(line);
    if (fields >> std::hex >> from >> dash >> to && dash == '-') {
      inside = from <= at && at < to;
    } else if (inside && line.rfind("Rss:", 0) == 0) {
      return std::stol(line.substr(4));
    }
  }
  return -1;
}

// The pages played are given back as the sound goes, so a long sound holds little of the game's
// memory however long it has played; started over, it gives back the rest too.
TEST(MappedWavTest, ThePagesPlayedLeaveTheGamesMemory) {
  const WavDir dir;
  const std::vector<std::int16_t> samples(1 << 20, 3);  // 2 MiB, as the music
  const fs::path file = dir.write("music.wav", sounds::wav_bytes({22050, samples}));
  MappedWav wav;
  ASSERT_EQ(wav.open(file), "");
  const SoundSamples& s = wav.samples();
  const auto play_to = [&](std::size_t frame) {
    long sum = 0;
    for (std::size_t i = 0; i < frame; ++i) sum += s.data[i];
    return sum;
  };
  EXPECT_EQ(play_to(s.frames), 3L << 20);
  EXPECT_GT(resident_kib(s.data), 2000) << "every page read is in";
  wav.let_go_before(s.frames);
  // What is left: the stretch not yet let go of, and as much again that the kernel maps ahead of a
  // page read (its fault-around, 64 KiB).
  const long stretch_kib = static_cast<long>(MappedWav::kStretch / 1024);
  const long held_kib = stretch_kib + 64 + 8;
  EXPECT_LE(resident_kib(s.data), held_kib);
  // Started over and played halfway: what it played since is let go of as before.
  wav.let_go_before(10);
  EXPECT_LE(resident_kib(s.data), 8);
  EXPECT_EQ(play_to(s.frames / 2), 3L << 19);
  wav.let_go_before(s.frames / 2);
  EXPECT_LE(resident_kib(s.data), held_kib);
  EXPECT_EQ(play_to(s.frames), 3L << 20) << "the samples read again are the same";
}

}  // namespace
}  // namespace nearsight
