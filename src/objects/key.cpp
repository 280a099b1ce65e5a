/*
 * Touching takes the key by removing it, which is what the walls' lock test waits for; no count is
 * kept.
 */
#include "objects/key.hpp"

#include "flow/room.hpp"
#include "visibility/visibility.hpp"

namespace nearsight {

void Key::touch(Room& room, Instance& /*player*/) {
  room.services().play(Sound::keysound);
  remove();
}

void Key::draw(Room& room) { g = draw_faded(room, *this); }

void Key::visit_fields(FieldVisitor& visitor) { visitor.field("g", g); }

}  // namespace nearsight
