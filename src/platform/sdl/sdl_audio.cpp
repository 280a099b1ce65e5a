/*
 * Loads one chunk per sound while constructing, then plays them on mixer channels. Failures go to
 * the log instead of being thrown: without a device `open_` stays false and the later calls do
 * nothing, and a sound without a chunk is skipped on its own.
 */
#include "platform/sdl/sdl_audio.hpp"

#include <string>
#include <system_error>

namespace nearsight {

SdlAudio::SdlAudio(const std::filesystem::path& dir, std::ostream& log) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log << "nearsight: no audio (" << SDL_GetError() << "); the game runs silent\n";
    return;
  }
  Mix_Init(MIX_INIT_OGG);
  if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    log << "nearsight: no audio device (" << Mix_GetError() << "); the game runs silent\n";
    // The destructor returns early while `open_` is false, so what was started is undone here.
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  open_ = true;
  Mix_AllocateChannels(kChannels);

  std::string missing;
  std::string broken;
  for (int i = 0; i < kSoundCount; ++i) {
    const std::string name(sound_name(static_cast<Sound>(i)));
    bool found = false;
    // The first file that exists decides: with both present the `.wav` is used, and one that fails
    // to load is reported without trying the `.ogg`.
    for (const char* extension : {".wav", ".ogg"}) {
      const std::filesystem::path file = dir / (name + extension);
      std::error_code error;
      if (!std::filesystem::is_regular_file(file, error)) continue;
      found = true;
      chunks_[static_cast<std::size_t>(i)].reset(Mix_LoadWAV(file.c_str()));
      if (!chunks_[static_cast<std::size_t>(i)]) {
        broken += (broken.empty() ? "" : ", ") + file.string() + " (" + Mix_GetError() + ")";
      }
      break;
    }
    if (!found) missing += (missing.empty() ? "" : ", ") + name;
  }
  if (!missing.empty()) {
    log << "nearsight: no sound file in " << dir.string() << " for " << missing
        << "; those sounds are silent\n";
  }
  if (!broken.empty()) log << "nearsight: cannot read " << broken << "; those sounds are silent\n";
}

SdlAudio::~SdlAudio() {
  if (!open_) return;
  // Channels stop before their chunks are freed, and the chunks go before the mixer closes; left
  // to the member's own destruction, they would be freed after it.
  Mix_HaltChannel(-1);
  for (auto& chunk : chunks_) chunk.reset();
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::play(Sound sound, bool loop) {
  const auto index = static_cast<std::size_t>(sound);
  if (!open_ || index >= chunks_.size() || !chunks_[index]) return;
  Mix_PlayChannel(-1, chunks_[index].get(), loop ? -1 : 0);
}

void SdlAudio::stop_all() {
  if (open_) Mix_HaltChannel(-1);
}

}  // namespace nearsight
