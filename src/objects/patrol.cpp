/*
 * Turns the axis flags and directions into a step of whole pixels, hands it to the blocked move,
 * and lets that move's callbacks turn the patrol round.
 */
#include "objects/patrol.hpp"

#include <cmath>

#include "flow/blocked_move.hpp"
#include "flow/room.hpp"

namespace nearsight {

void Patrol::step(Room& room, Instance& self, bool leave_self_out) {
  x_sp = 0;
  y_sp = 0;
  SP = kSpeed;
  if (hz == 1) x_sp = static_cast<int>(std::lround(SP * dir_h));
  if (vz == 1) y_sp = static_cast<int>(std::lround(SP * dir_y));
  blocked_axis_move(
      room, self, x_sp, y_sp, leave_self_out, [&] { on_block(dir_h); }, [&] { on_block(dir_y); });
}

void Patrol::on_block(int& direction) {
  direction = direction == 1 ? -1 : 1;
  // A patroller that comes in with `hz` 1 and `vz` 0 leaves with 0 and 1, so its next step runs
  // along `dir_y`.
  if (p == 1) {
    hz = hz == 1 ? 0 : 1;
    vz = vz == 1 ? 0 : 1;
  }
}

void Patrol::visit_fields(FieldVisitor& visitor) {
  visitor.field("hz", hz);
  visitor.field("vz", vz);
  visitor.field("p", p);
  visitor.field("dir_h", dir_h);
  visitor.field("dir_y", dir_y);
  visitor.field("SP", SP);
  visitor.field("x_sp", x_sp);
  visitor.field("y_sp", y_sp);
}

}  // namespace nearsight
