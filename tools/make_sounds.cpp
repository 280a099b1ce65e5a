// Synthesizes the game's sounds and writes them as WAV files into the directory given on the
// command line, one file per sound, named as the game looks them up.
//
//   nearsight-make-sounds assets/sounds

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "command_line/command_line_reader.hpp"
#include "platform/types.hpp"
#include "sounds/sounds.hpp"
#include "sounds/wav.hpp"

namespace {

// Turns a directory argument into a set of WAV files. Control runs from parsing the arguments to
// creating the directory, then through the sounds by number, each one synthesized, encoded in
// memory and passed to write. The first failure ends the run with status 2, leaving earlier files
// in place.
bool write(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing before the test flushes buffered bytes, so a late failure such as a full disk is
  // caught too; a failed open also ends up here.
  out.close();
  if (!out) {
    std::cerr << "nearsight-make-sounds: " << file.string() << ": cannot write the file\n";
    return false;
  }
  return true;
}

constexpr std::string_view kUsage =
    "usage: nearsight-make-sounds DIR\n"
    "\n"
    "Synthesizes the game's sounds into DIR, one WAV file a sound.\n"
    "\n"
    "  --help  show this text\n";

}  // namespace

int main(int argc, char** argv) {
  // Skips the program name; an argc of 0 gives an empty list.
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::filesystem::path dir;
  nearsight::CommandLineReader reader;
  reader.argument("DIR", [&](const std::string& word) { dir = word; });
  // Tests whether a status is present, not its value, so a status of 0 also ends the run.
  if (const auto status = nearsight::read_command_line(reader, args, "nearsight-make-sounds",
                                                       kUsage, std::cout, std::cerr)) {
    return *status;
  }
  std::error_code error;
  // With an error code passed in, a directory that already exists is no error.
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
