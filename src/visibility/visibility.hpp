#pragma once
// Seeing the maze only near the player. Every shaded or faded object measures its distance to
// the nearest player once a frame and turns it into a ramp row (shading), an opacity (fade), or,
// for a flag, whether it has been seen (reveal). Every threshold is a fraction of the room's
// width: a wider room lets the player see farther in pixels.

#include <limits>

#include "flow/room.hpp"
#include "visibility/colour_ramp.hpp"

namespace nearsight {

// Distance factors: the larger, the sooner an object sinks into the far colour or fades out.
inline constexpr double kLevelWallFactor = 11.0;
inline constexpr double kDemoWallFactor = 5.0;
inline constexpr double kMoverFactor = 7.0;  // orbiting walls, moving blocks and spikes
inline constexpr double kFadeFactor = 7.0;   // keys and creepers
inline constexpr double kRevealFactor = 5.0;
inline constexpr double kRevealBelow = 0.25;  // a flag shows once 5 r is below this: r < 1/20

// r x factor, with r the player distance over the room's width. Computed as distance x factor
// / width, which is the same number but exact wherever the game's thresholds are (a flag at
// exactly 1/20 of the width, a key at exactly 1/7). No player (an unbounded distance) or a room
// without width is infinitely far.
double scaled_distance(double distance, double factor, int room_width);

// Shade index: 1 + 255 r K, rounded half away from zero, within 1 to 255.
int shade_index(double distance, double factor, int room_width);
// The distance from which every shade index is the last row: 1 + 255 r K rounds to it from
// kLastReadRow - 0.5 on. Kept a pixel beyond that edge, so that nothing near it is cut short.
// Measuring no farther spares most of a dark room's objects a square root.
inline double last_row_distance(double factor, int room_width) {
  if (room_width <= 0 || !(factor > 0.0)) return kUnbounded;
  return room_width * ((kLastReadRow - 1.5) / 255.0 / factor) + 1.0;
}
// What a shaded object keeps from one draw to the next: the last row's edge for its factor, and
// whether it was beyond it.
class ShadeMemo {
 public:
  // A memo lives as long as its instance, for one visit of one room: the width stays.
  [[nodiscard]] double last_row_distance(double factor, const Room& room) {
    if (factor != factor_) {
      factor_ = factor;
      limit_ = nearsight::last_row_distance(factor, room.width());
    }
    return limit_;
  }
  FarMemo far;

 private:
  double factor_ = std::numeric_limits<double>::quiet_NaN();  // equal to no factor
  double limit_ = 0.0;
};

// The shade index of `inst` by its player distance in `room`, in a draw handler.
inline int shade_of(Room& room, const Instance& inst, double factor, ShadeMemo& memo) {
  const double limit = memo.last_row_distance(factor, room);
  const double distance = room.drawn_player_distance(inst, limit, memo.far);
  // Past a limit, which only a positive factor in a room with a width sets, is the last row.
  return distance > limit ? kLastReadRow : shade_index(distance, factor, room.width());
}
// Opacity: 1 - 7 r, within 0 to 1.
double fade_opacity(double distance, int room_width);
// Whether a flag at this distance is revealed: 5 r below 0.25.
bool reveals_flag(double distance, int room_width);

// The draws, each measuring the instance's player distance once.
// Shading: returns the shade index `g`; `before_draw` runs between working out the index and
// drawing (a locked wall switches to its lock sprite there).
// `memo` is the instance's own, kept from frame to frame.
template <class BeforeDraw>
int draw_shaded(Room& room, Instance& inst, const ColourRamp& ramp, double factor, ShadeMemo& memo,
                BeforeDraw&& before_draw) {
  const int g = shade_of(room, inst, factor, memo);
  before_draw();
  room.services().draw_sprite(inst, ramp.row(g));
  return g;
}
int draw_shaded(Room& room, Instance& inst, const ColourRamp& ramp, double factor, ShadeMemo& memo);
// Fade: untinted, with the opacity it returns.
double draw_faded(Room& room, Instance& inst);

}  // namespace nearsight
