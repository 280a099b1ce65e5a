#include "flow/blocked_move.hpp"

namespace nearsight {

namespace {

Box shifted_on(const Box& box, Axis axis, int by) {
  return axis == Axis::horizontal ? box.shifted(by, 0) : box.shifted(0, by);
}

int& coordinate(Instance& mover, Axis axis) { return axis == Axis::horizontal ? mover.x : mover.y; }

}  // namespace

bool blocked_pass(Room& room, Instance& mover, int& component, Axis axis, bool leave_self_out) {
  const Instance* leave_out = leave_self_out ? &mover : nullptr;
  if (!room.overlaps(shifted_on(mover.box(), axis, component), kSolid, leave_out)) return false;
  // Blocked: step toward the solid while the box one pixel on is clear. The box shifted by the
  // whole component is known to overlap, so this ends within |component| - 1 steps; for a zero
  // component the first test already overlaps.
  const int step = sign(component);
  while (!room.overlaps(shifted_on(mover.box(), axis, step), kSolid, leave_out)) {
    coordinate(mover, axis) += step;
  }
  component = 0;
  return true;
}

}  // namespace nearsight
