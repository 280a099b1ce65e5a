/*
 * Steps the game through scripted frames on a recording platform. A pass of the loop sets the
 * clock and the pads, gives the observer the frame number and steps the game, which calls the
 * observer back after its draws. The observer then writes the trace line and takes the screenshots
 * that are due. Its finish() must follow the last frame, so that a failed trace write is still
 * thrown.
 */
#include "sim/simulation.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "sim/trace.hpp"
#include "sim/trace_output.hpp"

namespace nearsight::sim {

namespace {

// After each frame's draws: the frame's record closed, its trace line, its screenshots.
class RunnerObserver final : public FrameObserver {
 public:
  RunnerObserver(const Simulation& simulation, RecordingPlatform& platform)
      : simulation_(simulation),
        platform_(platform),
        trace_(simulation.sprites),
        screenshots_(simulation.screenshots.begin(), simulation.screenshots.end()) {
    // Requests arrive in command-line order, but the cursor below only moves forward, so they must
    // be sorted by frame. The stable sort keeps requests for the same frame in the order given.
    std::stable_sort(screenshots_.begin(), screenshots_.end(),
                     [](const auto& a, const auto& b) { return a.frame < b.frame; });
    next_screenshot_ = screenshots_.begin();
    if (simulation.trace != nullptr) output_.emplace(*simulation.trace);
  }

  void set_frame(std::int64_t frame) { frame_ = frame; }
  void finish() {
    if (output_) output_->finish();
  }

  void frame_drawn(const Game& game) override {
    platform_.frame_drawn(game);
    if (output_) output_->write(trace_.frame_line(frame_, game, platform_));
    // Several requests may fall on one frame: with frames 2, 2 and 5, frame 2 takes two and stops
    // at the third.
    for (; next_screenshot_ != screenshots_.end() && next_screenshot_->frame <= frame_;
         ++next_screenshot_) {
      simulation_.take_screenshot(*next_screenshot_, game.room(), platform_);
    }
  }

 private:
  const Simulation& simulation_;
  RecordingPlatform& platform_;
  TraceWriter trace_;
  std::optional<TraceOutput> output_;
  std::vector<ScreenshotRequest> screenshots_;
  std::vector<ScreenshotRequest>::iterator next_screenshot_;
  std::int64_t frame_ = 0;
};

}  // namespace

void run_simulation(const Simulation& simulation) {
  // Tested before the first frame, since calling an empty std::function would throw in the middle
  // of the run.
  if (!simulation.screenshots.empty() && !simulation.take_screenshot)
    throw std::runtime_error(std::string(kNoScreenshots));
  RecordingPlatform platform;
  Game game(simulation.rooms, simulation.sprites, platform.platform(), simulation.clock_start);
  game.start(simulation.start_room);

  InputPlayer input_script(simulation.input);
  RunnerObserver observer(simulation, platform);
  FrameInput input;
  for (std::int64_t frame = 1; frame <= simulation.frames; ++frame) {
    // Worked out from the start time and the frame number, not from the previous reading, so
    // rounding does not pile up.
    input.clock = frame_time(simulation.clock_start, frame, simulation.frame_ms);
    input_script.apply(frame, input);
    observer.set_frame(frame);
    game.step(input, &observer);
  }
  observer.finish();
}

}  // namespace nearsight::sim
