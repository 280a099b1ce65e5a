// Feeds the pad script reader arbitrary bytes, as the runner (--input), the page (?input=) and a
// recording made with --record meet it, then replays what it reads: the game's own levels on the
// recording platform, the pads and the clock scripted, from a room the input picks, for as many
// frames as the script reaches (at most kMostFrames). A script that is not good must say its
// line; one that is must play without fault.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "app/asset_paths.hpp"
#include "level/level_loader.hpp"
#include "pad_script/pad_script.hpp"
#include "registry/registry.hpp"
#include "sim/simulation.hpp"

namespace {

using namespace nearsight;

constexpr std::int64_t kMostFrames = 240;

[[noreturn]] void broken_promise(const char* what) {
  std::fprintf(stderr, "pad_script_fuzz: %s\n", what);
  std::abort();
}

struct Levels {
  RoomSequence rooms = load_levels(assets_dir() / "levels", game_objects());
  SpriteCatalog sprites = load_sprites(assets_dir() / "sprites", game_objects());
};

const Levels& levels() {
  static const Levels loaded;
  return loaded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<InputLine> lines;
  try {
    lines = parse_input_script(text, "script");
  } catch (const InputError& error) {
    const std::string_view message = error.what();
    if (!message.starts_with("script: line ")) broken_promise("a fault without its line");
    return 0;
  }
  std::int64_t frames = 1;
  for (const InputLine& line : lines) {
    if (line.pad < 0 || line.pad > 4 || line.frame < 1) broken_promise("a line out of range read");
    frames = std::max(frames, std::min(line.frame + 1, kMostFrames));
  }
  const Levels& loaded = levels();
  const sim::Simulation run{
      .rooms = loaded.rooms,
      .sprites = loaded.sprites,
      .start_room = static_cast<int>(std::hash<std::string>{}(text) % loaded.rooms.size()),
      .frames = frames,
      .input = std::move(lines),
      .trace = nullptr,
      .screenshots = {},
      .take_screenshot = {}};
  sim::run_simulation(run);
  return 0;
}
