#include "objects/moving_block.hpp"

#include "flow/room.hpp"
#include "objects/push.hpp"
#include "visibility/visibility.hpp"

namespace nearsight {

void MovingBlock::update(Room& room) {
  Wall::update(room);
  patrol.step(room, *this, /*leave_self_out=*/true);
  // One more step ahead of where the block now stands, with the step as its move left it: a
  // component the move cut to 0 pushes nothing.
  push_players(room, box(), patrol.x_sp, patrol.y_sp);
}

void MovingBlock::draw(Room& room) {
  g = draw_shaded(room, *this, *rgb_lut, kMoverFactor, shade_memo_);
}

void MovingBlock::visit_fields(FieldVisitor& visitor) {
  patrol.visit_fields(visitor);
  Wall::visit_fields(visitor);
}

}  // namespace nearsight
