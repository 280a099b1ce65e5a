/*
 * The lock sprite's id is looked up in `create`, and the shaded draw is handed a callback that
 * puts it on a locked wall.
 */
#include "objects/wall.hpp"

#include "flow/room.hpp"
#include "visibility/visibility.hpp"

namespace nearsight {

void LockableWall::create(Room& room) { locked_sprite_ = room.services().sprite_id(kLockedSprite); }

void LockableWall::visit_fields(FieldVisitor& visitor) {
  visitor.field("lockedd", lockedd);
  visitor.field("g", g);
}

void LockableWall::lock_test(Room& room) {
  if (locked() && !room.exists(kKey)) remove();
}

void LockableWall::draw_wall(Room& room, double factor) {
  g = draw_shaded(room, *this, *rgb_lut, factor, shade_memo_, [&] {
    // Without a lock sprite id the wall keeps its own sprite; the comparison skips `set_sprite`
    // once the lock shows.
    if (locked() && locked_sprite_ && sprite() != *locked_sprite_) {
      room.set_sprite(*this, *locked_sprite_);
    }
  });
}

void Wall::visit_fields(FieldVisitor& visitor) {
  visitor.field("D", D);
  LockableWall::visit_fields(visitor);
}

}  // namespace nearsight
