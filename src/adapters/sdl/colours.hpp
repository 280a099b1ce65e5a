#pragma once
// The colours the real platform chooses on its own: the game never sets them.

#include "platform/types.hpp"
#include "visibility/colour_ramp.hpp"

namespace nearsight {

// Behind every room: exactly the far colour of the shading ramps. Walls, spikes and locks far
// from the player are tinted that colour, and their sprites are white wherever they show, so
// far away they are the background itself and the maze out there cannot be seen at all.
inline constexpr Colour kRoomBackground = kFarColour;

// Every text drawn without a colour of its own: the timer and the screens' plain lines.
inline constexpr Colour kDefaultTextColour{255, 255, 255};

// Around a room whose proportions differ from the window's.
inline constexpr Colour kLetterbox{0, 0, 0};

}  // namespace nearsight
