#pragma once
// The runner's command line, as the headless runner's contract fixes it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/command_line_reader.hpp"
#include "flow/frame_input.hpp"
#include "pad_script/script_clock.hpp"
#include "platform/types.hpp"

namespace nearsight::sim {

struct ScreenshotRequest {
  std::int64_t frame = 0;  // taken after this frame, 1 being the first
  std::filesystem::path file;
  friend bool operator==(const ScreenshotRequest&, const ScreenshotRequest&) = default;
};

struct SimOptions {
  std::optional<std::filesystem::path> levels;  // none: the game's own
  std::optional<std::string> room;              // none: the first room of the sequence
  std::int64_t frames = 600;
  std::optional<std::string> input;  // a file, or "-" for stdin; none: every pad at rest
  std::optional<std::string> trace;  // a file, or "-" for stdout; none: no trace
  DateTime clock_start = kDefaultClockStart;
  double frame_ms = 1000.0 / kFrameRate;
  std::vector<ScreenshotRequest> screenshots;  // in command-line order
  // --check DIR: look the level directory over for faults and warnings instead of running.
  std::optional<std::filesystem::path> check;
  // With --check only: --ways DIR, where each way the check's search finds is written (ROOM.txt,
  // a title's demo ROOM.demo); --budget N, the frames the search may try in each room.
  std::optional<std::filesystem::path> ways;
  std::optional<std::int64_t> budget;
  bool help = false;
};

// The arguments after the program name. A later occurrence of an option replaces an earlier one,
// except --screenshot, which adds; --check takes no other option but --ways and --budget, which
// go with it only. Throws UsageError (the
// command-line reader's).
SimOptions parse_options(std::span<const std::string_view> args);

// The help text for --help.
std::string_view usage();

}  // namespace nearsight::sim
