#pragma once
// The game's five sounds, each from `NAME.wav` in the sound directory. On the desktop they play
// through SDL's own audio device, mixed by the game's own mixer (sound_mixer.hpp) in SDL's audio
// callback, each mapped from its file and played from its pages as it goes (mapped_wav.hpp),
// rather than read whole before the first frame; the music's pages are let go behind it. The
// browser's build plays them through SDL2_mixer, which streams the music from its file as it
// plays, a little ahead.
//
// Each effect has a channel of its own, so a sound played while it still sounds starts over
// rather than piling a second copy on the first, and the mix holds at most one of each: the
// sounds' levels (tools/sounds) add up to less than full scale, so nothing the game plays clips,
// all five at once included.
//
// The sound files belong to the game as its sprites do: one that is missing or cannot be read
// stops the start with a message naming it. The audio device is another matter: a machine with no
// sound card still plays, silent, and start-up says so in one line on the log; a device that goes
// away during the run (a USB headset pulled out) leaves the game running silent, said once too.

#include <array>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "adapters/sdl/sdl_handles.hpp"
#include "platform/platform.hpp"
#ifndef __EMSCRIPTEN__
#include "adapters/sdl/mapped_wav.hpp"
#include "adapters/sdl/sound_mixer.hpp"
#endif

namespace nearsight {

class SdlAudio final : public Audio {
 public:
  // Throws PlatformError for a missing or unreadable sound file. `log` must outlive the audio.
  SdlAudio(const std::filesystem::path& dir, std::ostream& log);
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // A looped sound plays until every sound is stopped, the music too; sounds do not belong to
  // rooms.
  void play(Sound sound, bool loop) override;
  void stop_all() override;

  [[nodiscard]] bool device_open() const { return open_; }

  // The music and the effects at these shares of their full level, 0 to 100 % (clamped), or
  // silent while muted: heard at once, in the sounds playing too, and kept for those to come.
  void set_volumes(int music_percent, int effects_percent, bool mute);

  // Every event of the loop goes through here; the audio device's removal closes the mixer.
  void handle(const SDL_Event& event);

  // One a sound; the music plays beside them (in SDL2_mixer's music stream, in the browser).
  static constexpr int kChannels = kSoundCount;
  static constexpr int kFrequency = 44100;

 private:
  void close();

#ifdef __EMSCRIPTEN__
  struct MusicDeleter {
    void operator()(Mix_Music* music) const { Mix_FreeMusic(music); }
  };

  // The mixer's own volume scale, 0 to MIX_MAX_VOLUME, for a share of full level.
  static int mixer_volume(int percent, bool mute);

  std::ostream* log_;
  bool open_ = false;
  int music_volume_ = MIX_MAX_VOLUME;
  int effects_volume_ = MIX_MAX_VOLUME;
  std::array<SdlPtr<Mix_Chunk>, kSoundCount> chunks_;  // the effects; none for the music
  std::unique_ptr<Mix_Music, MusicDeleter> music_;
#else
  // SDL's audio callback: the mixer's output, on the audio thread with the device locked.
  static void mix(void* audio, Uint8* stream, int bytes);
  // Maps the sound's file; an empty string, or why `file` cannot be played.
  std::string load(Sound sound, const std::filesystem::path& file);
  // The volumes into the mixer's voices; with the device locked.
  void apply_volumes();

  // The volume scale that SDL_mixer had (0 to 128), kept, for a share of full level.
  static int mixer_volume(int percent, bool mute);

  std::ostream* log_;
  bool open_ = false;
  int music_volume_ = SoundMixer::kFullVolume;
  int effects_volume_ = SoundMixer::kFullVolume;
  SDL_AudioDeviceID device_ = 0;
  std::array<MappedWav, kSoundCount> sounds_;  // by the sound's number
  SoundMixer mixer_{kFrequency};               // a voice a sound, by its number
#endif
};

// Where a sound's file is: `NAME.wav` in the sound directory (`NAME.ogg` in the browser build).
std::filesystem::path sound_file(const std::filesystem::path& dir, Sound sound);

}  // namespace nearsight
