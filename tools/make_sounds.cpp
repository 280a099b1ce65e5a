// Synthesizes the game's sounds and writes them as WAV files into the directory given on the
// command line, one file per sound, named as the game looks them up.
//
//   nearsight-make-sounds assets/sounds

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/types.hpp"
#include "sounds/sounds.hpp"
#include "sounds/wav.hpp"

namespace {

bool write(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::cerr << "nearsight-make-sounds: " << file.string() << ": cannot write the file\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: nearsight-make-sounds DIR\n";
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) {
    std::cerr << "nearsight-make-sounds: " << dir.string() << ": " << error.message() << '\n';
    return 2;
  }
  for (int i = 0; i < nearsight::kSoundCount; ++i) {
    const auto sound = static_cast<nearsight::Sound>(i);
    const std::filesystem::path file = dir / (std::string(nearsight::sound_name(sound)) + ".wav");
    if (!write(file, nearsight::sounds::wav_bytes(nearsight::sounds::make_sound(sound)))) return 2;
  }
  return 0;
}
