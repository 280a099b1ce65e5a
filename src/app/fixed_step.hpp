#pragma once
// The game's fixed 60 Hz step, whatever the display's refresh: real time owed is counted up and
// paid out in whole frames. After a stall (a dragged window, a slow disk) only a few frames are
// caught up and the rest of the backlog is dropped, so the game does not race to catch up.

#include <chrono>
#include <cstdint>

#include "flow/frame_input.hpp"

namespace nearsight {

class FixedStep {
 public:
  using Duration = std::chrono::nanoseconds;
  static constexpr int kRate = kFrameRate;
  static constexpr int kMaxCatchUp = 4;
  // How far from one frame's time a vsynced present may land and still count as one frame.
  static constexpr Duration kSnap = std::chrono::microseconds(400);

  enum class Vsync : bool { off, on };

  // With vsync on a 60 Hz display every present returns about one frame after the last, a little
  // early or late. Counted as they are, that jitter would now and then run two frames in one
  // refresh and none in the next; snapped, each refresh runs exactly one frame.
  explicit FixedStep(Vsync vsync = Vsync::off) : snap_(vsync == Vsync::on) {}

  // Counts `elapsed` real time and returns how many frames to run now (at most kMaxCatchUp).
  int advance(Duration elapsed) {
    // Kept in 1/(60 * 10^9) s units so that 1/60 s is a whole number and nothing drifts.
    if (snap_ && elapsed > kFrameTime - kSnap && elapsed < kFrameTime + kSnap) {
      owed_ += kFrame;
    } else if (elapsed.count() > 0) {
      owed_ += static_cast<std::int64_t>(elapsed.count()) * kRate;
    }
    std::int64_t frames = owed_ / kFrame;
    if (frames > kMaxCatchUp) {
      owed_ = 0;
      return kMaxCatchUp;
    }
    owed_ -= frames * kFrame;
    return static_cast<int>(frames);
  }

  // Forgets the time owed, as after a pause: the next frame is a whole frame's time away.
  void drop_backlog() { owed_ = 0; }

  // Real time until the next frame is due.
  [[nodiscard]] Duration until_next() const {
    return Duration((kFrame - owed_ + kRate - 1) / kRate);
  }

 private:
  static constexpr std::int64_t kFrame = 1'000'000'000;
  // One frame's time, as a duration: 1/60 s, to the nanosecond.
  static constexpr Duration kFrameTime = Duration(kFrame / kRate);
  bool snap_;
  std::int64_t owed_ = 0;
};

}  // namespace nearsight
