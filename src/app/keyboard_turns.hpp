#pragma once
// Turning into an opening by keys. At 11 pixels a frame an opening two cells wide lets a 24-pixel
// avatar in for under four frames, about 60 ms: a single direction key pressed a little late for
// a turn meets the wall past the opening, and one pressed early meets the wall before it. Where
// a key (or the D-pad) presses the avatar against a wall and an opening lies along that wall
// within reach, the frame's stick gets a sideways part that steps the avatar toward the opening,
// as far as the key's pace goes, so that it goes in.
//
// Only the stick values of the frame change, and only for a slot steered by keys this frame:
// the game reads them by its own rule as any pad's, a recording holds them, and an analogue stick
// moves the avatar exactly as it always has. Two keys held at once (a diagonal) are left alone,
// as they slide along the wall already.

#include "adapters/sdl/keyboard_stick.hpp"
#include "flow/frame_input.hpp"
#include "flow/room.hpp"

namespace nearsight {

class SdlPads;

// How far along the wall an opening is looked for, either way, a cell and a quarter: a press some
// 60 ms late at full speed.
inline constexpr int kTurnReach = 40;

// The stick for the player whose box is `player` pressed by `keys` with `pad`'s values: the same,
// or with the sideways part that steps it toward an opening. `moving` is the way the avatar went
// across the pressed axis last frame (-1, 0, 1), which a tie between two openings goes to.
PadState turn_into_openings(Room& room, const Box& player, const KeyboardKeys& keys,
                            const PadState& pad, int moving = 0);

// For each slot steered by keys in the frame latched whose player is in the room: the frame's
// stick turned toward an opening, as above.
void ease_key_turns(Room& room, const SdlPads& pads, FrameInput& input);

}  // namespace nearsight
