// Nearsight in a web page: the desktop game's own start and loop (src/app), one turn of it an
// animation frame of the browser's, at the same fixed 60 Hz step whatever the display's rate.
// Built for the desktop from the same file, it runs the same turns in a loop of its own, so that
// a run's figures on the page can be set beside the desktop's.
//
//   nearsight-page [--input FILE [--room NAME] [--clock-start ISO-8601] [--frame-ms MS]]
//                  [--frames N]
//
// With --input the pads and the clock are scripted as in the headless runner (its script reader
// and its clock), so that the page's frames are the runner's, picture for picture. --frames N
// ends the run once frame N is shown; the picture then stays, and a line on stdout says how long
// the frames took.

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_game.hpp"
#include "sim/input_script.hpp"
#include "sim/options.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace {

using nearsight::RunningGame;

// The time the game's turns take while they run frames: events, steps, draws and the present.
// The sleeps between them on the desktop, and the browser's own work between animation frames,
// are not counted.
class FrameTimes {
 public:
  void add(std::int64_t frames, RunningGame::Clock::duration busy) {
    if (frames <= 0) return;
    frames_ += frames;
    ++turns_;
    busy_ += busy;
    worst_ = std::max(worst_, busy);
  }

  [[nodiscard]] std::string report() const {
    using Ms = std::chrono::duration<double, std::milli>;
    const double mean = frames_ > 0 ? Ms(busy_).count() / static_cast<double>(frames_) : 0.0;
    char line[160];
    std::snprintf(line, sizeof line,
                  "nearsight: %lld frames in %lld turns, %.3f ms a frame, %.3f ms the longest turn",
                  static_cast<long long>(frames_), static_cast<long long>(turns_), mean,
                  Ms(worst_).count());
    return line;
  }

 private:
  std::int64_t frames_ = 0;
  std::int64_t turns_ = 0;
  RunningGame::Clock::duration busy_{};
  RunningGame::Clock::duration worst_{};
};

struct Page {
  nearsight::GameSetup setup;
  std::unique_ptr<RunningGame> game;
  FrameTimes times;
  bool stopped = false;
};

Page page;

// Reads the runner's options; a pad script makes the run the runner's. Returns an exit status
// when they are not a page's.
std::optional<int> read_options(std::span<const std::string_view> args) {
  namespace sim = nearsight::sim;
  try {
    const sim::SimOptions options = sim::parse_options(args);
    const auto given = [&](std::string_view name) {
      return std::find(args.begin(), args.end(), name) != args.end();
    };
    if (options.levels || options.trace || options.check || !options.screenshots.empty() ||
        options.help || options.input == "-") {
      throw sim::UsageError(
          "the page takes --input FILE, --room, --clock-start, --frame-ms and --frames");
    }
    if (!options.input && (options.room || given("--clock-start") || given("--frame-ms"))) {
      throw sim::UsageError("--room, --clock-start and --frame-ms go with --input");
    }
    if (given("--frames")) page.setup.last_frame = options.frames;
    if (options.input) {
      auto lines = sim::read_input_file(*options.input);
      if (!lines) throw sim::InputError(*options.input + ": cannot be opened");
      page.setup.script = nearsight::GameSetup::Script{
          .room = options.room.value_or(""),
          .clock_start = options.clock_start,
          .frame_input = [player = sim::InputPlayer(std::move(*lines)), start = options.clock_start,
                          frame_ms = options.frame_ms](std::int64_t frame,
                                                       nearsight::FrameInput& input) mutable {
            input.clock = sim::frame_time(start, frame, frame_ms);
            player.apply(frame, input);
          }};
    }
  } catch (const std::exception& error) {
    std::cerr << "nearsight: " << error.what() << '\n';
    return 2;
  }
  return std::nullopt;
}

// One turn, measured. Returns false once the run is over.
bool take_turn() {
  const std::int64_t before = page.game->frames_run();
  const auto started = RunningGame::Clock::now();
#ifdef __EMSCRIPTEN__
  [[maybe_unused]] const RunningGame::Turn turn =
      page.game->turn(started, RunningGame::Waiting::never);
#else
  const RunningGame::Turn turn = page.game->turn(started);
#endif
  page.times.add(page.game->frames_run() - before, RunningGame::Clock::now() - started);
  const bool over = page.setup.last_frame && page.game->frames_run() >= *page.setup.last_frame;
  if (over) {
    std::cout << "nearsight: stopped after frame " << page.game->frames_run() << '\n'
              << page.times.report() << std::endl;
    return false;
  }
#ifdef __EMSCRIPTEN__
  // A page is left by closing it: Escape, which quits the desktop game, leaves fullscreen here.
  return true;
#else
  if (!turn.go_on) return false;
  if (turn.nap.count() > 0) SDL_Delay(static_cast<Uint32>(turn.nap.count()));
  return true;
#endif
}

}  // namespace

#ifdef __EMSCRIPTEN__

extern "C" {
// How many frames have run, for the page's tests.
EMSCRIPTEN_KEEPALIVE double nearsight_frames_run() {
  return page.game ? static_cast<double>(page.game->frames_run()) : 0.0;
}
// The frame times so far, on stdout.
EMSCRIPTEN_KEEPALIVE void nearsight_report() { std::cout << page.times.report() << std::endl; }
}

namespace {

// An animation frame. The game starts in the first, once the browser's main loop exists, since
// opening the renderer with vsync sets the loop's timing.
void animation_frame() {
  if (page.stopped) return;
  const int status = nearsight::report_start_faults(std::cerr, [] {
    if (!page.game) {
      page.game = std::make_unique<RunningGame>(std::cerr, nearsight::GameRunHooks{}, page.setup);
      std::cout << "nearsight: started" << std::endl;
    }
    return take_turn() ? 0 : -1;
  });
  if (status == 0) return;
  // A start-up fault has said what on stderr, which the page shows.
  page.stopped = true;
  emscripten_cancel_main_loop();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (const auto status = read_options(args)) return *status;
  emscripten_set_main_loop(animation_frame, 0, 0);
  return 0;
}

#else

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (const auto status = read_options(args)) return *status;
  return nearsight::report_start_faults(std::cerr, [] {
    page.game = std::make_unique<RunningGame>(std::cerr, nearsight::GameRunHooks{}, page.setup);
    while (take_turn()) {
    }
    // A run ended in its first frame still says what is wrong with its levels.
    page.game->finish_start();
    // Closed before main returns, as a game's locals would be, not among the static objects.
    page.game.reset();
    return 0;
  });
}

#endif
