#pragma once
// The runner's frame loop: the core on the recording platform, the clock and the pads scripted,
// a trace line after every frame's draws.

#include <cstdint>
#include <functional>
#include <ostream>
#include <span>
#include <string_view>
#include <vector>

#include "adapters/recording/recording.hpp"
#include "flow/game.hpp"
#include "flow/layout.hpp"
#include "flow/sprites.hpp"
#include "pad_script/pad_script.hpp"
#include "sim/options.hpp"

namespace nearsight::sim {

inline constexpr double kGameFrameMs = 1000.0 / kFrameRate;

// Renders the frame just run (its draws and texts as `platform` recorded them, in `room`) to the
// request's file.
using ScreenshotTaker =
    std::function<void(const ScreenshotRequest&, const Room& room, const RecordingPlatform&)>;

inline constexpr std::string_view kNoScreenshots = "screenshots are not available in this build";

struct Simulation {
  const RoomSequence& rooms;  // at least one room
  const SpriteCatalog& sprites;
  int start_room = 0;  // index into `rooms`
  std::int64_t frames = 600;
  DateTime clock_start = kDefaultClockStart;
  double frame_ms = kGameFrameMs;
  std::vector<InputLine> input;
  std::ostream* trace = nullptr;  // none: no trace
  std::span<const ScreenshotRequest> screenshots;
  ScreenshotTaker take_screenshot;  // required when there are screenshots
};

// Runs every frame. Throws std::runtime_error when the trace cannot be written, or screenshots are
// asked for with nothing to take them.
void run_simulation(const Simulation& simulation);

}  // namespace nearsight::sim
