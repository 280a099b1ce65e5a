// Nearsight in a web page: the desktop game's own start and loop (src/app), one turn of it an
// animation frame of the browser's, at the same fixed 60 Hz step whatever the display's rate.
// Built for the desktop from the same file, it runs the same turns in a loop of its own, so that
// a run's figures on the page can be set beside the desktop's.
//
//   nearsight-page [--room NAME] [--input FILE [--clock-start ISO-8601] [--frame-ms MS]]
//                  [--frames N]
//
// --room starts in that room. With --input the pads and the clock are scripted as in the headless
// runner (the same pad script and scripted clock), so that the page's frames are the runner's,
// picture for picture. --frames N ends the run once frame N is shown; the picture then stays, and
// a line on stdout says how long the frames took.
//
// In the browser the page's script is told what the player should hear of: the best run kept
// at the start, each finished run against the best, whether a level is being played, what
// stopped the game, and each file the game has put in place, so that it copies the game's files
// to the browser's storage.

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_game.hpp"
#include "app/run_records.hpp"
#include "app/timekeeping.hpp"
#include "app/user_dirs.hpp"
#include "files/durable_file.hpp"
#include "flow/game.hpp"
#include "level/level_error.hpp"
#include "menu/front_of_house.hpp"
#include "page_options.hpp"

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

// Which room is shown, from the frames as they are drawn: a level (neither the boot screen, the
// title nor the completion screen) is where the run timer is shown and counts.
class RoomWatch : public nearsight::FrameObserver {
 public:
  void frame_drawn(const nearsight::Game& game) override {
    const int here = game.room().index();
    const int count = static_cast<int>(game.room().rooms().size());
    in_level_ = here > 1 && here + 1 < count;
  }
  [[nodiscard]] bool in_level() const { return in_level_; }

 private:
  bool in_level_ = false;
};

struct Page {
  nearsight::GameSetup setup;
  std::unique_ptr<RunningGame> game;
  FrameTimes times;
  RoomWatch rooms;
  // A finished run's splits against the best, as the game prints them, until they are passed on.
  std::ostringstream splits;
  bool stopped = false;
};

Page page;

// The game's hooks: the page's own watch of the rooms, and the splits kept for the page.
nearsight::GameRunHooks page_hooks() {
  nearsight::GameRunHooks hooks;
  hooks.observer = &page.rooms;
  hooks.splits = &page.splits;
  return hooks;
}

void pass_on_splits();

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
  if (page.splits.tellp() > 0) pass_on_splits();
  const bool over = page.setup.last_frame && page.game->frames_run() >= *page.setup.last_frame;
  if (over) {
    std::cout << "nearsight: stopped after frame " << page.game->frames_run() << '\n'
              << page.times.report() << std::endl;
    return false;
  }
#ifdef __EMSCRIPTEN__
  // A page is left by closing it: its pause menu has no Quit, and Escape, which the browser
  // keeps in fullscreen for leaving it, pauses only outside fullscreen (P pauses in both).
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
// Whether a level is being played, its run timer counting.
EMSCRIPTEN_KEEPALIVE int nearsight_in_level() { return page.rooms.in_level() ? 1 : 0; }
// What the menus show (FrontOfHouse::Showing as a number: 0 nothing, 7 the levels to practise,
// 8 an attempt at its flag, 9 the records), and whether a level is practised or a run watched,
// for the page's tests.
EMSCRIPTEN_KEEPALIVE int nearsight_menu_showing() {
  return page.game ? static_cast<int>(page.game->front_of_house().showing()) : 0;
}
EMSCRIPTEN_KEEPALIVE int nearsight_practising() {
  return page.game && page.game->timekeeping().practising() ? 1 : 0;
}

// clang-format off
EM_JS(void, page_told, (const char* what, const char* text), {
  const handler = Module[UTF8ToString(what)];
  if (handler) handler(UTF8ToString(text));
});
// clang-format on
}

namespace {

// Tells the page's script: `what` names the page's function, `text` goes with it.
void tell_page(const char* what, const std::string& text) { page_told(what, text.c_str()); }

// The best run kept in this browser, as the game's records tell it, once the game has started.
void pass_on_bests() {
  const nearsight::UserDir data = nearsight::data_dir();
  std::ostringstream bests;
  std::ostringstream problems;
  if (nearsight::print_records(data.path, data.why_none, bests, problems,
                               nearsight::RecordsShown::bests) == 0) {
    tell_page("nearsightBests", bests.str());
  }
  if (problems.tellp() > 0) std::cerr << problems.str();
}

// A finished run's splits, on stdout as the desktop game prints them, and to the page.
void pass_on_splits() {
  const std::string text = page.splits.str();
  page.splits.str("");
  std::cout << text << std::flush;
  tell_page("nearsightRunFinished", text);
}

// An animation frame. The game starts in the first, once the browser's main loop exists, since
// opening the renderer with vsync sets the loop's timing.
void animation_frame() {
  if (page.stopped) return;
  bool go_on = false;
  bool fault = false;
  if (!page.game) {
    nearsight::GameStart started = RunningGame::start(std::cerr, page_hooks(), page.setup);
    if (started.game) {
      page.game = std::move(started.game);
      std::cout << "nearsight: started" << std::endl;
      pass_on_bests();
    } else {
      // Said on stderr, which the page puts in words.
      nearsight::report_start_fault(std::cerr, *started.fault);
      fault = true;
    }
  }
  if (page.game) {
    try {
      go_on = take_turn();
    } catch (const std::exception& error) {
      std::cerr << "nearsight: " << error.what() << '\n';
      fault = true;
    }
  }
  if (go_on) return;
  page.stopped = true;
  if (fault) tell_page("nearsightStopped", "");
  emscripten_cancel_main_loop();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (const auto status =
          nearsight::web::read_page_options(args, page.setup, std::cout, std::cerr)) {
    tell_page("nearsightAddressRefused", "");
    return *status;
  }
  // The page copies the game's files to the browser's storage after each one is put in place.
  nearsight::on_files_changed([] { tell_page("nearsightFilesChanged", ""); });
  emscripten_set_main_loop(animation_frame, 0, 0);
  return 0;
}

#else

namespace {

void pass_on_splits() {
  std::cout << page.splits.str() << std::flush;
  page.splits.str("");
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (const auto status =
          nearsight::web::read_page_options(args, page.setup, std::cout, std::cerr)) {
    return *status;
  }
  nearsight::GameStart started = RunningGame::start(std::cerr, page_hooks(), page.setup);
  if (!started.game) return nearsight::report_start_fault(std::cerr, *started.fault);
  page.game = std::move(started.game);
  try {
    while (take_turn()) {
    }
    // A run ended in its first frame still says what is wrong with its levels.
    page.game->finish_start();
  } catch (const nearsight::LevelError& error) {
    std::cerr << "nearsight: " << error.what() << '\n';
    return 2;
  } catch (const std::exception& error) {
    std::cerr << "nearsight: " << error.what() << '\n';
    return 1;
  }
  // Closed before main returns, as a game's locals would be, not among the static objects.
  page.game.reset();
  return 0;
}

#endif
