#pragma once
// The keyboard as a stick. The player moves SP = 11.1 times the stick value, rounded, each axis on
// its own (11 pixels a frame at full deflection, about 21 cells of 32 pixels a second), and the
// maze lights up only about 3.5 cells ahead. A key that gave full deflection at once would make a
// tap a jump of a third of a cell and every turn at a junction an overshoot, so a held key eases
// up to full deflection, a walk key holds a slow pace, and a diagonal goes no faster than a
// straight move. What comes out is a stick value per frame like any pad's, so the game, its
// recordings and their replays see nothing but stick values.

namespace nearsight {

// The keys held in one frame: the direction keys (opposite ones cancel) and the walk key.
struct KeyboardKeys {
  bool left = false;
  bool right = false;
  bool up = false;
  bool down = false;
  bool walk = false;
};

// The keyboard's stick after a frame: how many frames into its ease it is (0: at rest), and the
// stick value the frame reads.
struct KeyboardStick {
  int ease = 0;
  double lh = 0.0;
  double ly = 0.0;

  bool operator==(const KeyboardStick&) const = default;
};

// The frame's stick from the keys held in it and the stick of the frame before.
//
// Every value below gives a whole number of pixels with room to spare from a half (it is that
// number divided by 11.1, rounded to two places), so a recording replays to the same pixels.
// Held from rest, a direction moves 3, 3, 6, 6, 9, 9 pixels in its first six frames and 11 from
// the seventh on: a one-frame tap moves 3 pixels, a six-frame tap (a tenth of a second, a quick
// press) about one cell, and full speed comes after a tenth of a second, costing about one cell
// of distance against a key at full deflection at once.
// Walking (Shift) holds 3 pixels a frame, about 5.6 cells a second: a junction one cell wide takes
// 11 frames to cross, time enough to stop in it, and a wall lit 3.5 cells ahead is 37 frames away.
// Letting go of the walk key eases on up from there; pressing it slows to the walk at once.
// On a diagonal each axis gets the largest whole number of pixels whose diagonal is no longer than
// the straight move's: 2, 4, 6 and 7 pixels against 3, 6, 9 and 11, so 2.8, 5.7, 8.5 and 9.9
// pixels along the diagonal, each 6 to 10 percent under the straight move.
// Turning keeps the pace; reversing an axis starts the ease again, as a stick passes its centre;
// no direction (nothing held, or only opposite keys) stops at once and leaves the ease at rest.
KeyboardStick ease_keyboard(const KeyboardKeys& keys, const KeyboardStick& last);

}  // namespace nearsight
