#pragma once
// The screens' pad scan: the first of pads 0 to 4, in order, whose first face button went down in
// this frame. Lower pads win a press in the same frame, and one press makes one request. Pads
// from 5 on are never asked.

#include <optional>

#include "flow/room.hpp"

namespace nearsight {

inline std::optional<int> first_pad_pressed(const Room& room) {
  for (int pad = 0; pad < kPadCount; ++pad) {
    if (room.services().pad(pad).a_pressed) return pad;
  }
  return std::nullopt;
}

}  // namespace nearsight
