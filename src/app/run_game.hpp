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

class FileCalls;
class FrameObserver;
class FrontOfHouse;
class Game;
class Timekeeping;

struct GameRunHooks {
  // Called after each presented frame with how many have been presented so far; false ends the
  // run as a quit does. The game passes none; a measurement of the start stops after the first.
  std::function<bool(std::int64_t presented)> after_present;
  // Called before each frame's pads are read, with the frame's number (1 is the first); the
  // events it makes are taken before that frame's input. A test steers virtual pads frame by
  // frame with it, whatever the wall clock does. When those events open the pause menu the frame
  // does not run, and its hook is called again once the menu has closed.
  std::function<void(std::int64_t frame)> before_frame{};
  // Sees each frame as drawn, its room change still pending, after the game's own watchers.
  FrameObserver* observer{nullptr};
  // Where a finished run's splits are printed; none: standard output.
  std::ostream* splits{nullptr};
  // The system calls through which the records, the settings and the recording are written;
  // none: the system's own. A test slows the disk with it.
  FileCalls* files{nullptr};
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
  // The room to start in when no script names one, played on the pads and the wall clock;
  // empty: the first.
  std::string room{};
  // The run ends, as a quit does, once this frame has been presented; it is the last frame run.
  std::optional<std::int64_t> last_frame{};
  // A level practised alone from the start, in place of the boot screen, steered by `pad`.
  struct Practice {
    std::string level;
    int pad = 0;
  };
  std::optional<Practice> practice{};
  // Where to write the pads of the whole game as a pad script (--record); none: nowhere.
  std::optional<std::filesystem::path> record{};
};

// What stopped the game's start: one line saying what is missing and how to get it (none when
// the part that failed has said why on the log), and the exit status.
struct StartFault {
  std::string message;
  int status = 2;
};

struct GameStart;

// The game started and its loop taken one turn at a time. run_game turns it in a loop of its own;
// the browser, which must be given back control between frames, once an animation frame.
class RunningGame {
 public:
  using Clock = std::chrono::steady_clock;

  // Loads and opens everything: the game ready for its first turn, or what stopped its start
  // (no display, bad level data, a missing or damaged sprite or sound file, no font, a recording
  // that cannot be written).
  static GameStart start(std::ostream& log, GameRunHooks hooks, GameSetup setup);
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
  // What a test of the whole loop looks at: the game, the menus over it, and the times kept
  // and shown.
  [[nodiscard]] const Game& game() const;
  [[nodiscard]] const FrontOfHouse& front_of_house() const;
  [[nodiscard]] Timekeeping& timekeeping();

  // Ends the game: writes everything still waiting (the runs, the settings, the recording) and
  // waits for the disk. Returns whether all of it is on the disk; what is not has been named, with
  // the reason, on the log. The destructor does the same.
  bool finish();

 private:
  struct Parts;
  struct Levels;
  RunningGame(std::unique_ptr<Levels> levels, std::unique_ptr<Parts> parts);
  std::unique_ptr<Levels> levels_;  // before the parts, which read what it holds
  std::unique_ptr<Parts> parts_;
};

// A game started, or what stopped its start: exactly one of the two.
struct GameStart {
  std::unique_ptr<RunningGame> game;
  std::optional<StartFault> fault;
};

// Says what stopped the start on `log` ("nearsight: " and the message) and gives its status.
int report_start_fault(std::ostream& log, const StartFault& fault);

// Returns the exit status: 0 after a quit with everything kept; 1 after a quit that could not keep
// everything (a finished run, the recording or the settings not written: each named, with the
// reason, on `log`), or after anything unforeseen; 2 after a start-up fault (no display, bad level
// data, a missing or damaged sprite or sound file, no font, a recording that cannot be made), with
// one line on `log` saying what is missing and how to get it.
int run_game(std::ostream& log = std::cerr, const GameRunHooks& hooks = {},
             const GameSetup& setup = {});

}  // namespace nearsight
