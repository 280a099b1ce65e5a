#pragma once
// The runner as a whole: command line in, exit status out.

#include <filesystem>
#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "adapters/recording/recording.hpp"
#include "flow/room.hpp"
#include "flow/sprites.hpp"

namespace nearsight::sim {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;   // the trace or a screenshot could not be written
inline constexpr int kExitBadInput = 2;  // bad arguments, bad level data, a bad pad script

// Writes the frame just run in `room`, as `platform` recorded its draws and texts, to `file` as a
// PNG at the room's size, the sprites read from `sprite_dir`. Returns what went wrong, or nothing.
// The runner's library knows no SDL; the program hands it the SDL renderer's screenshot.
using ScreenshotWriter = std::function<std::optional<std::string>(
    const std::filesystem::path& file, const Room& room, const RecordingPlatform& platform,
    const SpriteCatalog& sprites, const std::filesystem::path& sprite_dir)>;

// Runs `nearsight-sim` with `args` (the program name left out). `--input -` reads `in`,
// `--trace -` and --help write `out`, and every message goes to `err`. Without a screenshot
// writer, asking for a screenshot is an error.
int run_cli(std::span<const std::string_view> args, std::istream& in, std::ostream& out,
            std::ostream& err, const ScreenshotWriter& write_screenshot = {});

}  // namespace nearsight::sim
