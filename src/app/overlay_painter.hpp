#pragma once
// How the app's own texts are drawn over the room's frame: through the game's canvas, in the
// game's fonts, placed in room pixels, after the core's draws of the frame and before it ends.
// With none of them drawn the frame is the core's alone.

#include "menu/menu_painter.hpp"
#include "platform/types.hpp"
#include "visibility/colour_ramp.hpp"

namespace nearsight {

// The colours of the times: a gain in a light tint of the walls' near colour, a loss in the
// spikes', labels dimmed; each at least 4.5:1 against the room's far colour.
namespace overlay_colours {
inline constexpr Colour kText{236, 236, 236};
inline constexpr Colour kDim{170, 172, 188};
inline constexpr Colour kGain{150, 220, 204};
inline constexpr Colour kLoss = kSpikeNearColour;
}  // namespace overlay_colours

// The menus' painter serves the app's own texts as well.
using OverlayPainter = MenuPainter;

}  // namespace nearsight
