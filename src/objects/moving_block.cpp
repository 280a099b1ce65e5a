#include "objects/moving_block.hpp"

#include "flow/room.hpp"
#include "visibility/visibility.hpp"

namespace nearsight {

void MovingBlock::update(Room& room) {
  Wall::update(room);
  patrol.step(room, *this, /*leave_self_out=*/true);
  push(room);
}

void MovingBlock::push(Room& room) {
  const int x_sp = patrol.x_sp;
  const int y_sp = patrol.y_sp;
  if (room.overlaps(box().shifted(x_sp, 0), kPlayer)) {
    room.for_each(kPlayer, [&](Instance& player) { player.x += x_sp + sign(x_sp); });
  }
  if (room.overlaps(box().shifted(0, y_sp), kPlayer)) {
    room.for_each(kPlayer, [&](Instance& player) { player.y += y_sp + sign(y_sp); });
  }
}

void MovingBlock::draw(Room& room) { g = draw_shaded(room, *this, *rgb_lut, kMoverFactor); }

void MovingBlock::visit_fields(FieldVisitor& visitor) {
  patrol.visit_fields(visitor);
  Wall::visit_fields(visitor);
}

}  // namespace nearsight
