#pragma once
// The game's five sounds through SDL2_mixer, each from `NAME.wav` or `NAME.ogg` in the sound
// directory. Sound is never worth stopping the game for: without an audio device, or without a
// sound's file, that sound is silent and start-up says so in one line on the log.

#include <array>
#include <filesystem>
#include <ostream>

#include "platform/platform.hpp"
#include "platform/sdl/sdl_handles.hpp"

namespace nearsight {

class SdlAudio final : public Audio {
 public:
  SdlAudio(const std::filesystem::path& dir, std::ostream& log);
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // On the first free channel; with every channel busy the sound is skipped.
  void play(Sound sound, bool loop) override;
  void stop_all() override;

  [[nodiscard]] bool device_open() const { return open_; }
  [[nodiscard]] bool loaded(Sound sound) const {
    return chunks_[static_cast<std::size_t>(sound)] != nullptr;
  }

  static constexpr int kChannels = 16;

 private:
  bool open_ = false;
  std::array<SdlPtr<Mix_Chunk>, kSoundCount> chunks_;
};

}  // namespace nearsight
