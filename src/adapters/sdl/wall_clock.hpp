#pragma once
// The game's calendar clock: the calendar time read once at start, carried forward by the steady
// clock. The loop reads it once before each frame, into the frame's input. Setting the system clock
// while a run is timed does not change the run's time.

#include <chrono>

#include "platform/types.hpp"

namespace nearsight {

// Over any pair of clocks with a static now(), so that a test can move the calendar under it.
template <class Calendar, class Steady>
class BasicWallClock final {
 public:
  BasicWallClock()
      : start_(std::chrono::floor<std::chrono::microseconds>(Calendar::now())),
        steady_start_(Steady::now()) {}

  [[nodiscard]] DateTime now() const {
    return start_ +
           std::chrono::duration_cast<std::chrono::microseconds>(Steady::now() - steady_start_);
  }

 private:
  DateTime start_;
  typename Steady::time_point steady_start_;
};

using WallClock = BasicWallClock<std::chrono::system_clock, std::chrono::steady_clock>;

}  // namespace nearsight
