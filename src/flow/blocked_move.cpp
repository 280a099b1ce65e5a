#include "flow/blocked_move.hpp"

#include <cstdlib>

namespace nearsight {

namespace {

Box shifted_on(const Box& box, Axis axis, int by) {
  return axis == Axis::horizontal ? box.shifted(by, 0) : box.shifted(0, by);
}

int& coordinate(Instance& mover, Axis axis) { return axis == Axis::horizontal ? mover.x : mover.y; }

// The box swept by the shifts of 1 to `reach` pixels in the direction `step`: the union of those
// shifted boxes, so it overlaps a solid exactly when one of them does.
Box swept_on(const Box& box, Axis axis, int step, int reach) {
  const int start = step > 0 ? 1 : -reach;
  return axis == Axis::horizontal ? Box{box.x + start, box.y, box.w + reach - 1, box.h}
                                  : Box{box.x, box.y + start, box.w, box.h + reach - 1};
}

// The game's own movers step at most 11 pixels; only a longer way is halved before the walk.
constexpr int kLongestWalk = 16;

}  // namespace

bool blocked_pass(Room& room, Instance& mover, int& component, Axis axis, bool leave_self_out) {
  const Instance* leave_out = leave_self_out ? &mover : nullptr;
  if (!room.overlaps(shifted_on(mover.box(), axis, component), kSolid, leave_out)) return false;
  // Blocked: step toward the solid while the box one pixel on is clear. The box shifted by the
  // whole component is known to overlap, so this ends within |component| - 1 steps; for a zero
  // component the first test already overlaps.
  const int step = sign(component);
  // A level may give a patroller a direction of thousands, and so a step of millions of pixels:
  // the way is first halved, by the swept box, down to the last few pixels before the first solid
  // on it, so that the walk stays short.
  int clear = 0;                      // the shifts 1 to `clear` are known to be clear
  int blocked = std::abs(component);  // one of the shifts up to `blocked` overlaps
  while (blocked - clear > kLongestWalk) {
    const int middle = clear + (blocked - clear) / 2;
    if (room.overlaps(swept_on(mover.box(), axis, step, middle), kSolid, leave_out)) {
      blocked = middle;
    } else {
      clear = middle;
    }
  }
  coordinate(mover, axis) = shifted_coordinate(coordinate(mover, axis), step * clear);
  while (!room.overlaps(shifted_on(mover.box(), axis, step), kSolid, leave_out)) {
    coordinate(mover, axis) = shifted_coordinate(coordinate(mover, axis), step);
  }
  component = 0;
  return true;
}

}  // namespace nearsight
