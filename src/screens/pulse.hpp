#pragma once
// The pulse of the title and completion screens: a wall-ramp row that climbs from the light end
// to the dark end and back, 5 rows an update, and colours one text. Turning at both ends, it
// shows each turn row (255 and 1) for one update, so a cycle is 102 updates. The update comes
// before the draw, so the first frame shows row 6, never row 1.

#include "visibility/colour_ramp.hpp"

namespace nearsight {

inline constexpr int kPulseStride = 5;
inline constexpr int kPulseCycle = 102;

// `step` moves toward the dark end while `dir` is 1 and toward the light end while it is 0; it
// stays within rows 1 to 255.
constexpr void advance_pulse(int& step, int& dir) {
  step += dir == 1 ? kPulseStride : -kPulseStride;
  if (step > kLastReadRow) {
    step = kLastReadRow;
    dir = dir == 1 ? 0 : 1;
  }
  if (step < 1) {
    step = 1;
    dir = dir == 1 ? 0 : 1;
  }
}

}  // namespace nearsight
