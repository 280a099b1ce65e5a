#include "screens/boot.hpp"

#include "flow/room.hpp"

namespace nearsight {

void BootScreen::create(Room& room) {
  x = 0;
  y = 0;
  room.services().play(Sound::amiga);
  // Without its image (a test's catalogue may lack it) there is nothing to stretch.
  const Box image = box();
  xscale = image.w > 0 ? static_cast<double>(room.width()) / image.w : 1.0;
  yscale = image.h > 0 ? static_cast<double>(room.height()) / image.h : 1.0;
}

void BootScreen::update(Room& room) {
  ++c;
  if (c > kShownUpdates) room.request_next();
}

void BootScreen::draw(Room& room) {
  room.services().draw_sprite(*this, kWhite, 1.0, xscale, yscale);
}

void BootScreen::visit_fields(FieldVisitor& visitor) {
  visitor.field("c", c);
  visitor.field("xscale", xscale);
  visitor.field("yscale", yscale);
}

}  // namespace nearsight
