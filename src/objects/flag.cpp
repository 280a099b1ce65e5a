/*
 * An update can only raise `g` to 1, never lower it, and `draw` passes that value on as the
 * opacity.
 */
#include "objects/flag.hpp"

#include "flow/room.hpp"
#include "visibility/visibility.hpp"

namespace nearsight {

void Flag::update(Room& room) {
  if (reveals_flag(room.player_distance(*this), room.width())) g = 1;
}

void Flag::draw(Room& room) { room.services().draw_sprite(*this, kWhite, g); }

void Flag::visit_fields(FieldVisitor& visitor) { visitor.field("g", g); }

}  // namespace nearsight
