#include "sim/simulation.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "sim/trace.hpp"

namespace nearsight::sim {

DateTime frame_time(DateTime start, std::int64_t frame, double frame_ms) {
  const double micros = static_cast<double>(frame) * frame_ms * 1000.0;
  return start + std::chrono::microseconds{std::llround(micros)};
}

void run_simulation(const Simulation& simulation) {
  if (!simulation.screenshots.empty() && !simulation.take_screenshot)
    throw std::runtime_error(std::string(kNoScreenshots));
  RecordingPlatform platform;
  // The run's start T is what the clock reads when the game is made.
  platform.clock.set(simulation.clock_start);
  Game game(simulation.rooms, simulation.sprites, platform.platform());
  game.start(simulation.start_room);

  InputPlayer input(simulation.input);
  TraceWriter trace(simulation.sprites);

  std::vector<ScreenshotRequest> screenshots(simulation.screenshots.begin(),
                                             simulation.screenshots.end());
  std::stable_sort(screenshots.begin(), screenshots.end(),
                   [](const auto& a, const auto& b) { return a.frame < b.frame; });
  auto next_screenshot = screenshots.begin();

  // The sounds a room's creation plays and stops (the boot chime, the title music, the completion
  // screen's silence) come after the frame's trace line: they are reported with the first frame
  // of the room they began, so the recording is cleared after each line, not before each frame.
  for (std::int64_t frame = 1; frame <= simulation.frames; ++frame) {
    platform.clock.set(frame_time(simulation.clock_start, frame, simulation.frame_ms));
    input.apply(frame, platform.pads);
    game.run_frame();
    if (simulation.trace != nullptr) {
      const std::string& line = trace.frame_line(frame, game, platform);
      simulation.trace->write(line.data(), static_cast<std::streamsize>(line.size()));
      if (!*simulation.trace) throw std::runtime_error("the trace could not be written");
    }
    for (; next_screenshot != screenshots.end() && next_screenshot->frame <= frame;
         ++next_screenshot) {
      simulation.take_screenshot(*next_screenshot, game.room(), platform);
    }
    platform.begin_frame();
    game.end_frame();
  }
  if (simulation.trace != nullptr) {
    simulation.trace->flush();
    if (!*simulation.trace) throw std::runtime_error("the trace could not be written");
  }
}

}  // namespace nearsight::sim
