/*
 * Turns a player distance into a ramp row, an opacity or a flag's reveal, all through one scaled
 * distance, so with no player objects get the last row, zero opacity and no reveal.
 */
#include "visibility/visibility.hpp"

#include <algorithm>
#include <cmath>

namespace nearsight {

double scaled_distance(double distance, double factor, int room_width) {
  if (room_width <= 0) return kUnbounded;
  const double scaled = distance * factor / room_width;
  // An infinite distance times a zero factor is NaN, which the opacity clamp would let through.
  return std::isnan(scaled) ? kUnbounded : scaled;
}

int shade_index(double distance, double factor, int room_width) {
  // At distance 64, factor 11 and width 1280 this is 1 + 255 x 0.55 = 141.25, so row 141.
  const double index = 1.0 + 255.0 * scaled_distance(distance, factor, room_width);
  // Clamped before rounding, so that an unbounded distance never reaches the rounding; for every
  // finite index the result is that of rounding first.
  if (!(index < kLastReadRow)) return kLastReadRow;
  if (index < 1.0) return 1;
  return static_cast<int>(std::lround(index));
}

double fade_opacity(double distance, int room_width) {
  return std::clamp(1.0 - scaled_distance(distance, kFadeFactor, room_width), 0.0, 1.0);
}

bool reveals_flag(double distance, int room_width) {
  // Strictly below: 64 pixels in a 1280 wide room gives exactly 0.25 and reveals nothing.
  return scaled_distance(distance, kRevealFactor, room_width) < kRevealBelow;
}

int draw_shaded(Room& room, Instance& inst, const ColourRamp& ramp, double factor,
                ShadeMemo& memo) {
  return draw_shaded(room, inst, ramp, factor, memo, [] {});
}

double draw_faded(Room& room, Instance& inst) {
  const double g = fade_opacity(room.player_distance(inst), room.width());
  room.services().draw_sprite(inst, kWhite, g);
  return g;
}

}  // namespace nearsight
