#pragma once
// Patrolling: spikes and moving blocks go back and forth at 4 pixels a frame along one axis and
// turn round whenever a solid stops them. By default a patroller moves horizontally, starting to
// the right; level data turns single patrollers vertical or starts them downward.

#include "flow/instance.hpp"

namespace nearsight {

class Room;

struct Patrol {
  static constexpr double kSpeed = 4.0;

  int hz = 1;      // 1: moves horizontally
  int vz = 0;      // 1: moves vertically
  int p = 0;       // 1: every block swaps the axis of patrol as well as turning round
  int dir_h = 1;   // 1 right, -1 left
  int dir_y = -1;  // 1 down, -1 up
  double SP = kSpeed;
  int x_sp = 0;
  int y_sp = 0;

  // One frame's patrol of `self`: the displacement from the axis and directions, then the blocked
  // axis move, turning round (and with `p` swapping the axis) on a block. A turn takes effect
  // from the next frame. A moving block leaves itself out of its solid tests.
  void step(Room& room, Instance& self, bool leave_self_out);
  void visit_fields(FieldVisitor& visitor);

 private:
  void on_block(int& direction);
};

}  // namespace nearsight
