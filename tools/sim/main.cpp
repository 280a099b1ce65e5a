// nearsight-sim: the game without a window, for tests, replays and tools.

#include <exception>
#include <iostream>
#include <string_view>
#include <vector>

#include "adapters/sdl/screenshot.hpp"
#include "sim/cli.hpp"

namespace {

// Works from the draw calls recorded on the platform's canvas, turned into a frame of the room's
// size; write_screenshot's optional string goes back to the caller unchanged.
std::optional<std::string> screenshot(const std::filesystem::path& file,
                                      const nearsight::Room& room,
                                      const nearsight::RecordingPlatform& platform,
                                      const nearsight::SpriteCatalog& sprites,
                                      const std::filesystem::path& sprite_dir) {
  return nearsight::write_screenshot(
      file, nearsight::recorded_frame(room.width(), room.height(), platform.canvas), sprites,
      sprite_dir);
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  // With argc 0 there is no program name to skip, so both ends are argv and the list is empty.
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  try {
    return nearsight::sim::run_cli(args, std::cin, std::cout, std::cerr, screenshot);
  } catch (const std::exception& error) {
    // An exception that leaves run_cli ends as this line and the failure code, not in
    // std::terminate.
    std::cerr << "nearsight-sim: " << error.what() << '\n';
    return nearsight::sim::kExitFailure;
  }
}
