/*
 * `draw` keeps the returned shade index in `g`; the patrol's fields are visited before the spike's
 * own.
 */
#include "objects/spike.hpp"

#include "flow/room.hpp"
#include "visibility/visibility.hpp"

namespace nearsight {

void Spike::draw(Room& room) { g = draw_shaded(room, *this, *rgb_lut, kMoverFactor, shade_memo_); }

void Spike::visit_fields(FieldVisitor& visitor) {
  patrol.visit_fields(visitor);
  visitor.field("g", g);
}

}  // namespace nearsight
