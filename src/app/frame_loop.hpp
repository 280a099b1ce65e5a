#pragma once
// What the game's loop does on each turn: wait for events, sleep until the next frame is due, or
// run the frames that are due and present the last.
//
// Frames are paid out by the fixed step at 60 Hz of real time, and a present only follows frames
// that were due, so a present that returns at once (as some drivers do for a window nobody sees)
// never makes the loop spin. While the window is minimised or hidden the game pauses: a player
// who cannot see the maze should not be chased through it, and drawing for nobody is waste. No
// frames run, nothing is presented, and the loop sleeps in SDL until an event comes. When the
// window shows again the game goes on from the frame it paused in: the time it was away is not
// owed, so nothing races to catch up. The run timer reads the calendar clock, so it does count the
// time away, as it counts any wall-clock time of the run.

#include <chrono>
#include <optional>

#include "adapters/sdl/events.hpp"
#include "app/fixed_step.hpp"

namespace nearsight {

class FrameLoop {
 public:
  using Clock = std::chrono::steady_clock;

  explicit FrameLoop(FixedStep::Vsync vsync = FixedStep::Vsync::off) : step_(vsync) {}

  // Whether the player can see the window, as its last window event said: not seen pauses the
  // game; seen again lets it go on.
  void window_seen(bool seen);
  [[nodiscard]] bool paused() const { return paused_; }

  struct Turn {
    enum class Do { wait_for_events, sleep, run };
    Do what = Do::wait_for_events;
    int frames = 0;                    // Do::run: how many, the last of them to be shown
    std::chrono::milliseconds nap{0};  // Do::sleep: how long
    // The first turn after a pause: presses made while nobody could see the game are not meant
    // for it.
    bool resumed = false;
  };
  // The turn to take at `now`. The first frame, and the first after a pause, are due at once.
  [[nodiscard]] Turn next(Clock::time_point now);

  // Takes the events that have come, each to the window's sight and then to `use` in order, until
  // `use` returns false (the player quits): then returns false. While paused it first waits in SDL
  // for an event, unless it `may_wait` not (a browser, which must never block, stops calling
  // while its page is hidden).
  template <class Use>
  bool take_events(Use&& use, bool may_wait = true) {
    return take_sdl_events(paused_ && may_wait, [&](const auto& event) {
      if (const std::optional<bool> seen = nearsight::window_seen(event)) window_seen(*seen);
      return use(event);
    });
  }

 private:
  FixedStep step_;
  std::optional<Clock::time_point> last_;  // none: no frame yet, or paused since
  bool started_ = false;
  bool paused_ = false;
};

}  // namespace nearsight
