// The mixer for real, with no sound card: SDL's disk driver writes what would have been heard to a
// file, so the tests can see a sound reach the output and stop.

#include "adapters/sdl/sdl_audio.hpp"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "adapters/sdl/platform_error.hpp"
#include "sounds/wav.hpp"
#include "support/sample_peak.hpp"

namespace nearsight {
namespace {

namespace fs = std::filesystem;

// A 16-bit mono WAV of `samples`, written as the game's own sounds are.
void write_wav(const fs::path& file, std::vector<std::int16_t> samples, int rate) {
  const std::vector<std::uint8_t> bytes = sounds::wav_bytes({rate, std::move(samples)});
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// A square wave of that amplitude: every sample is ±amplitude, so the mixed output's peak is
// known exactly.
std::vector<std::int16_t> square(int samples, std::int16_t amplitude) {
  std::vector<std::int16_t> wave(static_cast<std::size_t>(samples));
  for (int i = 0; i < samples; ++i) {
    wave[static_cast<std::size_t>(i)] = (i / 50) % 2 == 0 ? amplitude : -amplitude;
  }
  return wave;
}

class SoundDir {
 public:
  SoundDir() : dir_(fs::temp_directory_path() / ("nearsight_audio_" + std::to_string(getpid()))) {
    fs::create_directories(dir_);
    for (const char* name : {"amiga", "music", "blip", "flagsound", "keysound"}) {
      write_wav(dir_ / (std::string(name) + ".wav"), square(4410, 8000), SdlAudio::kFrequency);
    }
  }
  ~SoundDir() { fs::remove_all(dir_); }
  [[nodiscard]] const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
};

// Points SDL's audio at a driver for one test, and back at the silent one after.
class AudioDriver {
 public:
  explicit AudioDriver(const char* driver) { setenv("SDL_AUDIODRIVER", driver, 1); }
  ~AudioDriver() { setenv("SDL_AUDIODRIVER", "dummy", 1); }
};

// The disk driver's output file, read as 16-bit samples as it grows in real time.
class DiskOutput {
 public:
  DiskOutput() : file_(fs::temp_directory_path() / ("nearsight_disk_" + std::to_string(getpid()))) {
    setenv("SDL_DISKAUDIOFILE", file_.c_str(), 1);
  }
  ~DiskOutput() {
    std::error_code error;
    fs::remove(file_, error);
  }

  [[nodiscard]] std::uintmax_t bytes() const {
    std::error_code error;
    const auto size = fs::file_size(file_, error);
    return error ? 0 : size;
  }
  // Waits until the output holds at least `count` bytes; the driver writes at playback speed.
  [[nodiscard]] bool wait_for(std::uintmax_t count) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (bytes() < count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  // The largest sample magnitude in bytes [from, to).
  [[nodiscard]] int peak(std::uintmax_t from, std::uintmax_t to) const {
    return testing::sample_peak(file_, from, to);
  }

 private:
  fs::path file_;
};

// The mixer on the disk driver, playing test sounds into a file that the test reads back.
struct DiskAudio {
  SoundDir sounds;
  AudioDriver driver{"disk"};
  DiskOutput output;
  std::ostringstream log;
  SdlAudio audio{sounds.dir(), log};
};

// Stereo 16-bit at the mixer's rate: a tenth of a second is this many bytes.
constexpr std::uintmax_t kTenthOfASecond = SdlAudio::kFrequency / 10 * 4;

TEST(SdlAudioTest, APlayedSoundIsHeardAndStopAllSilencesIt) {
  DiskAudio disk;
  ASSERT_TRUE(disk.audio.device_open()) << disk.log.str();
  EXPECT_EQ(disk.log.str(), "");

  ASSERT_TRUE(disk.output.wait_for(2 * kTenthOfASecond));
  EXPECT_EQ(disk.output.peak(0, disk.output.bytes()), 0) << "nothing plays before the game asks";

  const std::uintmax_t started = disk.output.bytes();
  disk.audio.play(Sound::music, true);
  ASSERT_TRUE(disk.output.wait_for(started + 3 * kTenthOfASecond));
  // One sound at full volume reaches the output as it is.
  EXPECT_EQ(disk.output.peak(started, disk.output.bytes()), 8000);

  // Looped, it is still heard well after its own length (a tenth of a second).
  ASSERT_TRUE(disk.output.wait_for(disk.output.bytes() + 3 * kTenthOfASecond));
  const std::uintmax_t later = disk.output.bytes();
  ASSERT_TRUE(disk.output.wait_for(later + kTenthOfASecond));
  EXPECT_EQ(disk.output.peak(later, disk.output.bytes()), 8000);

  disk.audio.stop_all();
  const std::uintmax_t stopped = disk.output.bytes();
  // What was mixed before the stop may still be on its way out; a tenth of a second later the
  // output is silent and stays so.
  ASSERT_TRUE(disk.output.wait_for(stopped + 4 * kTenthOfASecond));
  EXPECT_EQ(disk.output.peak(stopped + kTenthOfASecond, disk.output.bytes()), 0);

  // Two sounds at once are mixed.
  const std::uintmax_t both = disk.output.bytes();
  disk.audio.play(Sound::blip, false);
  disk.audio.play(Sound::keysound, false);
  ASSERT_TRUE(disk.output.wait_for(both + 3 * kTenthOfASecond));
  EXPECT_EQ(disk.output.peak(both, disk.output.bytes()), 16000);
}

// Each sound has a channel of its own: played again while it sounds, it starts over, and two
// copies never add up.
TEST(SdlAudioTest, ASoundPlayedAgainStartsOverRatherThanPilingUp) {
  DiskAudio disk;
  ASSERT_TRUE(disk.audio.device_open()) << disk.log.str();
  ASSERT_TRUE(disk.output.wait_for(kTenthOfASecond));
  const std::uintmax_t started = disk.output.bytes();
  for (int i = 0; i < 4; ++i) {
    disk.audio.play(Sound::blip, false);
    disk.audio.play(Sound::music, true);
  }
  ASSERT_TRUE(disk.output.wait_for(started + 3 * kTenthOfASecond));
  EXPECT_EQ(disk.output.peak(started, disk.output.bytes()), 16000) << "one blip and one music";
}

// The music and the effects each at a share of their full level, or muted, at once for what
// plays and kept for what is played after: the square waves' samples scaled exactly.
TEST(SdlAudioTest, TheVolumesScaleWhatIsHeardAtOnce) {
  DiskAudio disk;
  ASSERT_TRUE(disk.audio.device_open()) << disk.log.str();
  ASSERT_TRUE(disk.output.wait_for(kTenthOfASecond));
  disk.audio.play(Sound::music, true);
  struct Case {
    const char* what;
    int music;
    int effects;
    bool mute;
    int music_peak;  // the looped music alone
    int both_peak;   // with a blip over it
  };
  const Case cases[] = {
      {"full", 100, 100, false, 8000, 16000},
      {"half music", 50, 100, false, 4000, 12000},
      {"half effects", 100, 50, false, 8000, 12000},
      {"silent music", 0, 100, false, 0, 8000},
      {"silent effects", 100, 0, false, 8000, 8000},
      {"muted", 100, 100, true, 0, 0},
      {"out of range, clamped", 250, -5, false, 8000, 8000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    disk.audio.set_volumes(c.music, c.effects, c.mute);
    // What was mixed before the change may still be on its way out.
    const std::uintmax_t changed = disk.output.bytes() + kTenthOfASecond;
    ASSERT_TRUE(disk.output.wait_for(changed + 2 * kTenthOfASecond));
    EXPECT_EQ(disk.output.peak(changed, disk.output.bytes()), c.music_peak);
    const std::uintmax_t blip = disk.output.bytes();
    disk.audio.play(Sound::blip, false);
    ASSERT_TRUE(disk.output.wait_for(blip + 3 * kTenthOfASecond));
    EXPECT_EQ(disk.output.peak(blip, disk.output.bytes()), c.both_peak);
    // The blip (a tenth of a second) is over before the next case.
    ASSERT_TRUE(disk.output.wait_for(disk.output.bytes() + kTenthOfASecond));
  }
}

// The game's own sounds, all five at once and the effects played again and again over them, as a
// player restarting a room while a key and the flag ring out: no sample reaches full scale.
TEST(SdlAudioTest, NothingTheGamePlaysClipsAllFiveAtOnceIncluded) {
  const AudioDriver driver("disk");
  const DiskOutput output;
  std::ostringstream log;
  SdlAudio audio(fs::path(NEARSIGHT_SOURCE_ASSETS) / "sounds", log);
  ASSERT_TRUE(audio.device_open()) << log.str();
  ASSERT_TRUE(output.wait_for(kTenthOfASecond));
  const std::uintmax_t started = output.bytes();
  audio.play(Sound::music, true);
  for (const Sound sound : {Sound::amiga, Sound::blip, Sound::flagsound, Sound::keysound}) {
    audio.play(sound, false);
  }
  for (int again = 0; again < 6; ++again) {
    // Played again after 70 ms more of the output, whatever the wall clock did meanwhile.
    ASSERT_TRUE(output.wait_for(output.bytes() + kTenthOfASecond * 7 / 10));
    audio.play(Sound::blip, false);
    if (again % 2 == 0) audio.play(Sound::keysound, false);
    if (again % 3 == 0) audio.play(Sound::flagsound, false);
  }
  // The boot chime, the longest effect, is over by then.
  ASSERT_TRUE(output.wait_for(started + 23 * kTenthOfASecond));
  const int peak = output.peak(started, output.bytes());
  EXPECT_LT(peak, 32767);
  // They were heard: louder than any one of them alone.
  EXPECT_GT(peak, 0.25 * 32767);
}

TEST(SdlAudioTest, NoAudioDeviceRunsSilentAndSaysSoOnce) {
  const SoundDir sounds;
  const AudioDriver driver("no_such_driver");
  std::ostringstream log;
  SdlAudio audio(sounds.dir(), log);
  EXPECT_FALSE(audio.device_open());
  audio.play(Sound::music, true);
  audio.play(Sound::blip, false);
  audio.stop_all();
  const std::string said = log.str();
  EXPECT_NE(said.find("runs silent"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// An output device that goes away during the run (a headset pulled out) closes the mixer: the game
// goes on silent, says so once, and later sounds and removals are nothing. A capture device's
// removal is not the game's.
TEST(SdlAudioTest, TheDeviceLostDuringTheRunLeavesTheGameSilentAndSaysSoOnce) {
  DiskAudio disk;
  ASSERT_TRUE(disk.audio.device_open()) << disk.log.str();
  disk.audio.play(Sound::music, true);
  ASSERT_TRUE(disk.output.wait_for(2 * kTenthOfASecond));

  SDL_Event removed{};
  removed.type = SDL_AUDIODEVICEREMOVED;
  removed.adevice.which = 2;
  removed.adevice.iscapture = 1;
  disk.audio.handle(removed);
  EXPECT_TRUE(disk.audio.device_open()) << "a microphone is not the game's";
  EXPECT_EQ(disk.log.str(), "");
  // SDL numbers the devices it opens from 1 up; one of them plays, the mixer's.
  const auto playing_devices = [] {
    int playing = 0;
    for (SDL_AudioDeviceID device = 1; device <= 16; ++device) {
      playing += SDL_GetAudioDeviceStatus(device) == SDL_AUDIO_PLAYING ? 1 : 0;
    }
    return playing;
  };
  EXPECT_EQ(playing_devices(), 1);

  removed.adevice.iscapture = 0;
  disk.audio.handle(removed);
  EXPECT_FALSE(disk.audio.device_open());
  EXPECT_EQ(playing_devices(), 0) << "the mixer's device is closed";
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);

  disk.audio.play(Sound::blip, false);
  disk.audio.play(Sound::music, true);
  disk.audio.stop_all();
  disk.audio.handle(removed);
  const std::string said = disk.log.str();
  EXPECT_EQ(said, "nearsight: the audio device is gone; the game runs silent\n");
}

// A sound file that is not there, or not a sound, stops the start and names the file; it does so
// with and without a sound card, so a broken install is found on any machine.
TEST(SdlAudioTest, MissingOrBrokenSoundFileIsAnErrorNamingIt) {
  struct Case {
    const char* driver;
    const char* file;
    bool remove;  // else the file is overwritten with text
    const char* says;
  };
  for (const Case c : {Case{"dummy", "flagsound.wav", true, "missing"},
                       Case{"no_such_driver", "flagsound.wav", true, "missing"},
                       Case{"dummy", "flagsound.wav", false, "cannot read the sound"},
                       Case{"dummy", "music.wav", false, "cannot read the sound"}}) {
    const SoundDir sounds;
    const AudioDriver driver(c.driver);
    const fs::path broken = sounds.dir() / c.file;
    if (c.remove) {
      fs::remove(broken);
    } else {
      std::ofstream(broken) << "not a sound\n";
    }
    std::ostringstream log;
    try {
      SdlAudio audio(sounds.dir(), log);
      ADD_FAILURE() << c.driver << ": a broken sound file must stop the start";
    } catch (const PlatformError& error) {
      const std::string what = error.what();
      EXPECT_NE(what.find(broken.string()), std::string::npos) << what;
      EXPECT_NE(what.find(c.says), std::string::npos) << what;
      EXPECT_NE(what.find("nearsight-make-sounds"), std::string::npos) << what;
      EXPECT_EQ(what.find('\n'), std::string::npos) << what;
    }
    // The failed start leaves SDL's audio closed, so the next one can open it again.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << c.driver;
  }
}

}  // namespace
}  // namespace nearsight
