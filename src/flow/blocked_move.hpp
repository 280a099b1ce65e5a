#pragma once
// The blocked axis move: every mover that must not enter solids applies its displacement through
// it, one axis at a time, horizontal first. On an axis whose destination overlaps a solid the
// mover steps up flush against it, that component becomes 0, and the axis' block action runs.

#include "flow/instance.hpp"
#include "flow/room.hpp"

namespace nearsight {

struct NoBlockAction {
  void operator()() const {}
};

enum class Axis : bool { horizontal, vertical };

// One pass on one axis: returns whether the mover was blocked (and `component` set to 0). The
// position change of the axis (which adds the component) is left to the caller, after the block
// action.
bool blocked_pass(Room& room, Instance& mover, int& component, Axis axis, bool leave_self_out);

// Moves `mover` by (`x_sp`, `y_sp`), leaving the mover out of its solid tests if asked, and runs
// `on_block_h` / `on_block_v` on a block. The actions cannot give the vertical pass a new
// displacement: the components are the caller's, as they stood when the move began.
template <class OnBlockH = NoBlockAction, class OnBlockV = NoBlockAction>
void blocked_axis_move(Room& room, Instance& mover, int& x_sp, int& y_sp, bool leave_self_out,
                       OnBlockH&& on_block_h = {}, OnBlockV&& on_block_v = {}) {
  if (blocked_pass(room, mover, x_sp, Axis::horizontal, leave_self_out)) on_block_h();
  mover.x = shifted_coordinate(mover.x, x_sp);
  if (blocked_pass(room, mover, y_sp, Axis::vertical, leave_self_out)) on_block_v();
  mover.y = shifted_coordinate(mover.y, y_sp);
}

}  // namespace nearsight
