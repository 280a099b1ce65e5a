// Nearsight in a web page: the desktop game's own start and loop (src/app), one turn of it an
// animation frame of the browser's, at the same fixed 60 Hz step whatever the display's rate.
// Built for the desktop from the same file, it runs the same turns in a loop of its own, so that
// a run's figures on the page can be set beside the desktop's.
//
//   nearsight-page [--input FILE [--room NAME] [--clock-start ISO-8601] [--frame-ms MS]]
//                  [--frames N]
//
// With --input the pads and the clock are scripted as in the headless runner (the same pad script
// and scripted clock), so that the page's frames are the runner's, picture for picture. --frames N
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
#include "command_line/command_line_reader.hpp"
#include "pad_script/pad_script.hpp"
#include "pad_script/script_clock.hpp"
#include "text/number.hpp"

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

constexpr std::string_view kUsage =
    "usage: nearsight-page [--input FILE [--room NAME] [--clock-start ISO-8601] [--frame-ms MS]]\n"
    "                      [--frames N] [--help]\n"
    "\n"
    "The game as the web page runs it, one turn of its loop an animation frame.\n"
    "\n"
    "  --input FILE         play the pad script FILE, on the runner's scripted clock\n"
    "  --room NAME          with --input: start in this room instead of the first\n"
    "  --clock-start TIME   with --input: YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)\n"
    "                       (default 2030-01-01T00:00:00Z)\n"
    "  --frame-ms MS        with --input: the clock's advance before each frame (default 1000/60)\n"
    "  --frames N           stop once frame N is shown, and say how long the frames took\n"
    "  --help               show this text\n";

// Reads the page's options; a pad script makes the run the runner's. Returns an exit status
// when the page is not to go on.
std::optional<int> read_options(std::span<const std::string_view> args) {
  std::optional<std::string> input;
  std::optional<std::string> room;
  std::optional<nearsight::DateTime> clock_start;
  std::optional<double> frame_ms;
  const auto bad = [](std::string_view option, std::string_view why, std::string_view value) {
    return nearsight::UsageError(std::string(option) + ": " + std::string(why) + ", not \"" +
                                 std::string(value) + "\"");
  };
  nearsight::CommandLineReader reader;
  reader.option("--input", "a file", [&](const std::string& file) {
    if (file == "-") throw nearsight::UsageError("--input: the page reads a file, not -");
    input = file;
  });
  reader.option("--room", "a room name", [&](const std::string& name) { room = name; });
  reader.option("--clock-start", "a date and time", [&](const std::string& value) {
    clock_start = nearsight::parse_date_time(value);
    if (!clock_start) {
      throw bad("--clock-start", "expected YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)", value);
    }
  });
  reader.option("--frame-ms", "a number of milliseconds", [&](const std::string& value) {
    frame_ms = nearsight::text::parse_number<double>(value);
    if (!frame_ms || *frame_ms <= 0.0) {
      throw bad("--frame-ms", "expected a positive number of milliseconds", value);
    }
  });
  reader.option("--frames", "a whole number of frames", [&](const std::string& value) {
    page.setup.last_frame = nearsight::text::parse_number<std::int64_t>(value, 0);
    if (!page.setup.last_frame) throw bad("--frames", "expected a whole number, 0 or more", value);
  });
  if (const auto status = nearsight::read_command_line(reader, args, "nearsight-page", kUsage,
                                                       std::cout, std::cerr)) {
    return status;
  }
  if (!input && (room || clock_start || frame_ms)) {
    std::cerr << "nearsight-page: --room, --clock-start and --frame-ms go with --input\n\n"
              << kUsage;
    return 2;
  }
  if (!input) return std::nullopt;
  try {
    auto lines = nearsight::read_input_file(*input);
    if (!lines) throw nearsight::InputError(*input + ": cannot be opened");
    const nearsight::DateTime start = clock_start.value_or(nearsight::kDefaultClockStart);
    page.setup.script = nearsight::GameSetup::Script{
        .room = room.value_or(""),
        .clock_start = start,
        .frame_input = [player = nearsight::InputPlayer(std::move(*lines)), start,
                        ms = frame_ms.value_or(1000.0 / nearsight::kFrameRate)](
                           std::int64_t frame, nearsight::FrameInput& input) mutable {
          input.clock = nearsight::frame_time(start, frame, ms);
          player.apply(frame, input);
        }};
  } catch (const nearsight::InputError& error) {
    std::cerr << "nearsight-page: " << error.what() << '\n';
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
  bool go_on = false;
  if (!page.game) {
    nearsight::GameStart started =
        RunningGame::start(std::cerr, nearsight::GameRunHooks{}, page.setup);
    if (started.game) {
      page.game = std::move(started.game);
      std::cout << "nearsight: started" << std::endl;
    } else {
      // Said on stderr, which the page shows.
      nearsight::report_start_fault(std::cerr, *started.fault);
    }
  }
  if (page.game) {
    try {
      go_on = take_turn();
    } catch (const std::exception& error) {
      std::cerr << "nearsight: " << error.what() << '\n';
    }
  }
  if (go_on) return;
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
  nearsight::GameStart started =
      RunningGame::start(std::cerr, nearsight::GameRunHooks{}, page.setup);
  if (!started.game) return nearsight::report_start_fault(std::cerr, *started.fault);
  page.game = std::move(started.game);
  try {
    while (take_turn()) {
    }
  } catch (const std::exception& error) {
    std::cerr << "nearsight: " << error.what() << '\n';
    return 1;
  }
  // Closed before main returns, as a game's locals would be, not among the static objects.
  page.game.reset();
  return 0;
}

#endif
