#pragma once
// Everything a frame reads from outside the game: the five pad slots and the clock. A driver (the
// window's loop, the headless runner, a test, a tool) takes these once before the frame and hands
// them to the stepper, so every handler of a frame sees the same pads and the same instant, and a
// run is a list of frame inputs: replay the list, get the same frames.

#include <array>
#include <chrono>
#include <cstdint>

#include "platform/types.hpp"

namespace nearsight {

// The game runs this many frames a second of real time, whatever the display's refresh.
inline constexpr int kFrameRate = 60;

inline constexpr int kPadCount = 5;

// One pad as the game sees it in one frame. The stick is in [-1, 1], positive right and down;
// the buttons say whether they went down in this frame.
struct PadState {
  double lh = 0.0;
  double ly = 0.0;
  bool a_pressed = false;
  bool rb_pressed = false;
};

// A pad slot: a pad that is not connected reads as at rest, whatever its state holds.
struct PadSlot {
  bool connected = false;
  PadState state;
};

struct FrameInput {
  std::array<PadSlot, kPadCount> pads{};
  DateTime clock{};

  // Slot `index` connected and in `state`; other indices are ignored.
  void set_pad(int index, const PadState& state) {
    if (index >= 0 && index < kPadCount) pads[static_cast<std::size_t>(index)] = {true, state};
  }
  // Buttons are edges: they are up again in the next frame, while sticks hold.
  void release_buttons() {
    for (auto& slot : pads) slot.state.a_pressed = slot.state.rb_pressed = false;
  }
};

// What a steady clock reads in frame `frame` (1 is the first) of a run started at `start`: whole
// frames of 1/60 s, rounded to the microsecond. Worked out from the frame number, so that a long
// run does not drift.
constexpr DateTime frame_clock(DateTime start, std::int64_t frame) {
  constexpr std::int64_t kMicrosPerSecond = 1'000'000;
  const std::int64_t micros = (frame * kMicrosPerSecond * 2 + kFrameRate) / (2 * kFrameRate);
  return start + std::chrono::microseconds{micros};
}

}  // namespace nearsight
