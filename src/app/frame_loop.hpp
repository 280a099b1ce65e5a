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

#include <SDL.h>

#include <chrono>
#include <optional>

#include "app/fixed_step.hpp"

namespace nearsight {

class FrameLoop {
 public:
  using Clock = std::chrono::steady_clock;

  explicit FrameLoop(FixedStep::Vsync vsync = FixedStep::Vsync::off) : step_(vsync) {}

  // Window events: minimised or hidden pauses the game; restored, maximised, shown or exposed
  // lets it go on. The last of them counts, since window managers send them in different
  // combinations and orders. Other events are not the loop's.
  void handle(const SDL_Event& event);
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

  // Takes the events that have come, each to `handle` and then to `use` in order, until `use`
  // returns false (the player quits): then returns false. While paused it first waits in SDL
  // for an event, unless it `may_wait` not (a browser, which must never block, stops calling
  // while its page is hidden).
  template <class Use>
  bool take_events(Use&& use, bool may_wait = true) {
    SDL_Event event;
    const bool wait = paused_ && may_wait;
    int have = wait ? SDL_WaitEvent(&event) : SDL_PollEvent(&event);
    // A wait that fails would otherwise be tried again at once, round and round.
    if (have == 0 && wait) SDL_Delay(kNapWhenWaitFails);
    for (; have != 0; have = SDL_PollEvent(&event)) {
      handle(event);
      if (!use(event)) return false;
    }
    return true;
  }

 private:
  static constexpr Uint32 kNapWhenWaitFails = 10;

  FixedStep step_;
  std::optional<Clock::time_point> last_;  // none: no frame yet, or paused since
  bool started_ = false;
  bool paused_ = false;
};

}  // namespace nearsight
