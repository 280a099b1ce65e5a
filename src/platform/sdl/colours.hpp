#pragma once
// The colours the real platform chooses on its own: the game never sets them.

#include "platform/types.hpp"

namespace nearsight {

// Behind every room. Dark, so that the far colour of the shading ramps sinks into it.
inline constexpr Colour kRoomBackground{40, 40, 52};

// Every text drawn without a colour of its own: the timer and the screens' plain lines.
inline constexpr Colour kDefaultTextColour{255, 255, 255};

// Around a room whose proportions differ from the window's.
inline constexpr Colour kLetterbox{0, 0, 0};

}  // namespace nearsight
