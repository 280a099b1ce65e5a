#pragma once
// The whole game on the SDL platform: the start (levels, sprites, window and renderer, textures,
// fonts, sound), then the 60 Hz loop until the player quits.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "adapters/sdl/window_mode.hpp"
#include "flow/frame_input.hpp"
#include "platform/types.hpp"

namespace nearsight {

class FrameObserver;

struct GameRunHooks {
  // Called after each presented frame with how many have been presented so far; false ends the
  // run as a quit does. The game passes none; a measurement of the start stops after the first.
  std::function<bool(std::int64_t presented)> after_present;
  // Called before each frame's pads are read, with the frame's number (1 is the first); the
  // events it makes are taken before that frame's input. A test steers virtual pads frame by
  // frame with it, whatever the wall clock does.
  std::function<void(std::int64_t frame)> before_frame{};
  // Sees each frame as drawn, its room change still pending, after the game's own watchers.
  FrameObserver* observer{nullptr};
  // Where a finished run's splits are printed; none: standard output.
  std::ostream* splits{nullptr};
};

struct GameSetup {
  // The level directory to play; none: the game's own.
  std::optional<std::filesystem::path> levels;
  // Windowed or fullscreen for this run, whatever was chosen before; none: as the settings kept
  // it, else windowed.
  // (Initialized here, so that a setup may be written with its first fields only.)
  std::optional<WindowMode> window_mode = std::nullopt;

  // A run whose pads and clock are scripted, as the headless runner's are, in place of the
  // gamepads, the keyboard and the wall clock: a recorded run played back on the real platform,
  // frame for frame the runner's.
  struct Script {
    std::string room;  // the room to start in; empty: the first
    DateTime clock_start{};
    // Sets the pads and the clock of frame `frame` (1 is the first) in `input`, which holds the
    // last frame's.
    std::function<void(std::int64_t frame, FrameInput& input)> frame_input;
  };
  std::optional<Script> script{};
  // The run ends, as a quit does, once this frame has been presented; it is the last frame run.
  std::optional<std::int64_t> last_frame{};
  // Where to write the pads of the whole game as a pad script (--record); none: nowhere.
  std::optional<std::filesystem::path> record{};
};

// The game started and its loop taken one turn at a time. run_game turns it in a loop of its own;
// the browser, which must be given back control between frames, once an animation frame.
class RunningGame {
 public:
  using Clock = std::chrono::steady_clock;

  // Loads and opens everything. Throws what run_game reports as a start-up fault.
  RunningGame(std::ostream& log, GameRunHooks hooks, GameSetup setup);
  ~RunningGame();
  RunningGame(const RunningGame&) = delete;
  RunningGame& operator=(const RunningGame&) = delete;

  // Does what the start left for after the first frame (the rooms the boot screen does not
  // need), unless it is done; each turn after the first does it first. Throws what run_game
  // reports as a start-up fault.
  void finish_start();

  // Whether a paused game may wait in SDL for an event; in a browser nothing may block.
  enum class Waiting : bool { allowed, never };

  struct Turn {
    bool go_on = true;                 // false: the player quit, or the last frame has been shown
    std::chrono::milliseconds nap{0};  // how long a loop of its own sleeps before the next turn
  };
  // Takes the events, then runs the frames due at `now` and presents the last of them.
  Turn turn(Clock::time_point now, Waiting waiting = Waiting::allowed);

  [[nodiscard]] std::int64_t frames_run() const;

 private:
  struct Parts;
  struct Levels;
  std::unique_ptr<Levels> levels_;  // before the parts, which read what it holds
  std::unique_ptr<Parts> parts_;
};

// Runs `body` and returns its status; a start-up fault it throws ends it with one line on `log`
// and status 2 (1 for anything else), as run_game's.
int report_start_faults(std::ostream& log, const std::function<int()>& body);

// Returns the exit status: 0 after a quit; 2 after a start-up fault (no display, bad level data,
// a missing or damaged sprite or sound file, no font), with one line on `log` saying what is
// missing and how to get it; 1 after anything else.
int run_game(std::ostream& log = std::cerr, const GameRunHooks& hooks = {},
             const GameSetup& setup = {});

}  // namespace nearsight
