#include "adapters/sdl/sdl_audio.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <system_error>

#include "adapters/sdl/platform_error.hpp"

namespace nearsight {

namespace {

constexpr const char* kHowToGet =
    "build nearsight-make-sounds and run it on the sound directory, or restore the file from the "
    "repository";

void require_files(const std::filesystem::path& dir) {
  for (int i = 0; i < kSoundCount; ++i) {
    const std::filesystem::path file = sound_file(dir, static_cast<Sound>(i));
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
      throw PlatformError(file.string() + ": the sound file is missing; " + kHowToGet);
    }
  }
}

// ALSA's library prints its own lines on stderr when there is no sound card, a dozen of them
// before SDL gets to say why; while the device is opened they are kept quiet, and the game says
// it once in its own words. SDL loads the library itself, so it is reached the same way.
extern "C" void quiet_alsa_error(const char* /*file*/, int /*line*/, const char* /*function*/,
                                 int /*error*/, const char* /*format*/, ...) {}

class QuietAlsa {
 public:
  QuietAlsa() {
    // A browser has no ALSA, and a page that asks to load a library is stopped.
#ifndef __EMSCRIPTEN__
    library_ = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) return;
    set_handler_ = reinterpret_cast<SetHandler>(dlsym(library_, "snd_lib_error_set_handler"));
    if (set_handler_ != nullptr) set_handler_(&quiet_alsa_error);
#endif
  }
  ~QuietAlsa() {
    if (set_handler_ != nullptr) set_handler_(nullptr);  // ALSA's own handler again
    if (library_ != nullptr) dlclose(library_);
  }
  QuietAlsa(const QuietAlsa&) = delete;
  QuietAlsa& operator=(const QuietAlsa&) = delete;

 private:
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  void* library_ = nullptr;
  SetHandler set_handler_ = nullptr;
};

}  // namespace

// The game's own files are WAV; a build may pack them otherwise (the browser's, as Ogg Vorbis, a
// tenth of the download), as long as SDL_mixer in it reads that format.
#ifndef NEARSIGHT_SOUND_EXTENSION
#define NEARSIGHT_SOUND_EXTENSION ".wav"
#endif

std::filesystem::path sound_file(const std::filesystem::path& dir, Sound sound) {
  return dir / (std::string(sound_name(sound)) + NEARSIGHT_SOUND_EXTENSION);
}

#ifdef __EMSCRIPTEN__

SdlAudio::SdlAudio(const std::filesystem::path& dir, std::ostream& log) : log_(&log) {
  // The files are checked first, so that a broken install says so on a machine without sound too.
  require_files(dir);
  const QuietAlsa quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log << "nearsight: no audio (" << SDL_GetError() << "); the game runs silent\n";
    return;
  }
  if (Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    log << "nearsight: no audio device (" << Mix_GetError() << "); the game runs silent\n";
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  open_ = true;
  Mix_AllocateChannels(kChannels);
  Mix_VolumeMusic(music_volume_);
  Mix_Volume(-1, effects_volume_);
  for (int i = 0; i < kSoundCount; ++i) {
    const auto sound = static_cast<Sound>(i);
    const std::filesystem::path file = sound_file(dir, sound);
    // The music's file is opened and its header read now, so that a broken one stops the start
    // as a broken effect does; its samples are read while it plays.
    bool loaded = false;
    if (sound == Sound::music) {
      music_.reset(Mix_LoadMUS(file.c_str()));
      loaded = music_ != nullptr;
    } else {
      chunks_[static_cast<std::size_t>(i)].reset(Mix_LoadWAV(file.c_str()));
      loaded = chunks_[static_cast<std::size_t>(i)] != nullptr;
    }
    if (!loaded) {
      const std::string why = Mix_GetError();
      close();
      throw PlatformError(file.string() + ": cannot read the sound (" + why + "); " + kHowToGet);
    }
  }
}

SdlAudio::~SdlAudio() { close(); }

void SdlAudio::handle(const SDL_Event& event) {
  // The game opens one output device, the mixer's, and SDL reports the removal only of devices
  // that are open: an output device removed is the mixer's. Its sounds are gone with it.
  if (event.type != SDL_AUDIODEVICEREMOVED || event.adevice.iscapture != 0 || !open_) return;
  *log_ << "nearsight: the audio device is gone; the game runs silent\n";
  close();
}

void SdlAudio::close() {
  if (!open_) return;
  Mix_HaltMusic();
  Mix_HaltChannel(-1);
  music_.reset();
  for (auto& chunk : chunks_) chunk.reset();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  open_ = false;
}

void SdlAudio::play(Sound sound, bool loop) {
  if (!open_) return;
  if (sound == Sound::music) {
    if (music_) Mix_PlayMusic(music_.get(), loop ? -1 : 1);
    return;
  }
  const auto index = static_cast<std::size_t>(sound);
  if (index >= chunks_.size() || !chunks_[index]) return;
  // Its own channel: a copy still sounding is cut off and the sound starts over.
  Mix_PlayChannel(static_cast<int>(index), chunks_[index].get(), loop ? -1 : 0);
}

int SdlAudio::mixer_volume(int percent, bool mute) {
  if (mute) return 0;
  return std::clamp(percent, 0, 100) * MIX_MAX_VOLUME / 100;
}

void SdlAudio::set_volumes(int music_percent, int effects_percent, bool mute) {
  music_volume_ = mixer_volume(music_percent, mute);
  effects_volume_ = mixer_volume(effects_percent, mute);
  if (!open_) return;
  Mix_VolumeMusic(music_volume_);
  Mix_Volume(-1, effects_volume_);
}

void SdlAudio::stop_all() {
  if (!open_) return;
  Mix_HaltMusic();
  Mix_HaltChannel(-1);
}

#else

SdlAudio::SdlAudio(const std::filesystem::path& dir, std::ostream& log) : log_(&log) {
  static_assert(kChannels <= SoundMixer::kVoices);
  // The files are checked first, so that a broken install says so on a machine without sound too.
  require_files(dir);
  const QuietAlsa quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log << "nearsight: no audio (" << SDL_GetError() << "); the game runs silent\n";
    return;
  }
  // The mixer makes 16-bit stereo at 44.1 kHz and nothing else; SDL converts it to whatever the
  // device takes. The buffer is SDL_mixer's, a little over 20 ms.
  SDL_AudioSpec wanted{};
  wanted.freq = kFrequency;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = 1024;
  wanted.callback = &SdlAudio::mix;
  wanted.userdata = this;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (device_ == 0) {
    log << "nearsight: no audio device (" << SDL_GetError() << "); the game runs silent\n";
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  open_ = true;
  // The device is opened paused: until it plays, the mixer is the game thread's alone.
  for (int i = 0; i < kSoundCount; ++i) {
    const auto sound = static_cast<Sound>(i);
    const std::filesystem::path file = sound_file(dir, sound);
    const std::string why = load(sound, file);
    if (!why.empty()) {
      close();
      throw PlatformError(file.string() + ": cannot read the sound (" + why + "); " + kHowToGet);
    }
  }
  apply_volumes();
  SDL_PauseAudioDevice(device_, 0);
}

SdlAudio::~SdlAudio() { close(); }

std::string SdlAudio::load(Sound sound, const std::filesystem::path& file) {
  // Each file is mapped and its header read now, so that a broken one stops the start; its
  // samples are read while it plays.
  MappedWav& mapped = sounds_[static_cast<std::size_t>(sound)];
  std::string why = mapped.open(file);
  if (why.empty()) mixer_.set_sound(static_cast<int>(sound), mapped.samples());
  return why;
}

void SdlAudio::mix(void* audio, Uint8* stream, int bytes) {
  auto& self = *static_cast<SdlAudio*>(audio);
  self.mixer_.mix(reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(bytes) / 4);
  const int music = static_cast<int>(Sound::music);
  if (self.mixer_.playing(music)) {
    self.sounds_[static_cast<std::size_t>(music)].let_go_before(self.mixer_.position(music));
  }
}

void SdlAudio::handle(const SDL_Event& event) {
  // The game opens one output device, its own, and SDL reports the removal only of devices that
  // are open: an output device removed is the game's. Its sounds are gone with it.
  if (event.type != SDL_AUDIODEVICEREMOVED || event.adevice.iscapture != 0 || !open_) return;
  *log_ << "nearsight: the audio device is gone; the game runs silent\n";
  close();
}

void SdlAudio::close() {
  if (!open_) return;
  // Closing waits for the callback to return: after it, nothing reads the samples.
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  for (int i = 0; i < kSoundCount; ++i) mixer_.set_sound(i, SoundSamples{});
  for (MappedWav& mapped : sounds_) mapped.close();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  open_ = false;
}

void SdlAudio::play(Sound sound, bool loop) {
  if (!open_) return;
  const int voice = static_cast<int>(sound);
  if (voice < 0 || voice >= kSoundCount) return;
  // Its own voice: a copy still sounding is cut off and the sound starts over.
  SDL_LockAudioDevice(device_);
  mixer_.play(voice, loop);
  SDL_UnlockAudioDevice(device_);
}

int SdlAudio::mixer_volume(int percent, bool mute) {
  if (mute) return 0;
  return std::clamp(percent, 0, 100) * SoundMixer::kFullVolume / 100;
}

void SdlAudio::apply_volumes() {
  for (int i = 0; i < kSoundCount; ++i) {
    mixer_.set_volume(i, static_cast<Sound>(i) == Sound::music ? music_volume_ : effects_volume_);
  }
}

void SdlAudio::set_volumes(int music_percent, int effects_percent, bool mute) {
  music_volume_ = mixer_volume(music_percent, mute);
  effects_volume_ = mixer_volume(effects_percent, mute);
  if (!open_) return;
  SDL_LockAudioDevice(device_);
  apply_volumes();
  SDL_UnlockAudioDevice(device_);
}

void SdlAudio::stop_all() {
  if (!open_) return;
  SDL_LockAudioDevice(device_);
  mixer_.stop_all();
  SDL_UnlockAudioDevice(device_);
}

#endif

}  // namespace nearsight
