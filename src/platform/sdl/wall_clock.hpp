#pragma once
// The game's calendar clock: the calendar time read once at start, carried forward by the steady
// clock. Setting the system clock while a run is timed does not change the run's time.

#include <chrono>

#include "platform/platform.hpp"

namespace nearsight {

class WallClock final : public Clock {
 public:
  WallClock()
      : start_(std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now())),
        steady_start_(std::chrono::steady_clock::now()) {}

  [[nodiscard]] DateTime now() const override {
    return start_ + std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - steady_start_);
  }

 private:
  DateTime start_;
  std::chrono::steady_clock::time_point steady_start_;
};

}  // namespace nearsight
