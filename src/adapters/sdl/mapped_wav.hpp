#pragma once
// A 16-bit PCM WAV file mapped into memory rather than read: its samples are read by the mixer
// straight from the file's pages, as it plays them, so a long sound (the music, 2.2 MB) costs the
// start no reading and the game's memory only the pages it is playing. The pages it has played
// are given back as it goes (`let_go_before`): the file stays in the system's cache, out of the
// game's own memory.

#include <cstddef>
#include <filesystem>
#include <string>

#include "adapters/sdl/sound_mixer.hpp"

namespace nearsight {

class MappedWav {
 public:
  MappedWav() = default;
  ~MappedWav();
  MappedWav(const MappedWav&) = delete;
  MappedWav& operator=(const MappedWav&) = delete;

  // Maps `file`; an empty string, or why the file is not a sound that the game plays.
  std::string open(const std::filesystem::path& file);
  void close();

  [[nodiscard]] const SoundSamples& samples() const { return samples_; }

  // The samples before `frame` are done with for now (the mixer has played past them): their
  // pages leave the game's memory, read again from the cache should the sound play again. A
  // frame before the last one given means the sound started over.
  void let_go_before(std::size_t frame);

  // How much is let go of at a time: a second and a half of the music, a system call.
  static constexpr std::size_t kStretch = 64 * 1024;

 private:
  void* map_ = nullptr;
  std::size_t size_ = 0;
  std::size_t data_offset_ = 0;  // of the samples in the file
  std::size_t let_go_ = 0;       // the bytes of the map given back, from its start
  SoundSamples samples_;
};

}  // namespace nearsight
