#include "screens/title.hpp"

#include "flow/room.hpp"
#include "platform/fonts.hpp"
#include "screens/pad_scan.hpp"
#include "screens/pulse.hpp"

namespace nearsight {

void TitleScreen::create(Room& room) {
  // A restart of the title room finds the music still looping and does not start it twice.
  room.services().play_looped(Sound::music);
  room.shared().padnumber = 0;
}

void TitleScreen::update(Room& room) {
  if (const auto pad = first_pad_pressed(room)) {
    room.shared().padnumber = *pad;
    room.request_next();
  }
  // Also in the update that starts the run: the run is timed from this very update.
  room.shared().T = room.services().now();
  advance_pulse(step, dir);
}

void TitleScreen::draw(Room& room) {
  // Left selected: the levels' timer text selects no font of its own.
  room.services().select_font(Font::font0);
  c = rgb_lut->row(step);
  const double width = room.width();
  const double height = room.height();
  room.services().draw_text(kStartPrompt, width / 2 - kPromptOffsetInPoints * kFont0PointSize,
                            0.8 * height, c);
  room.services().draw_text(kCreditLine, kCreditX, 0.9 * height);
}

void TitleScreen::visit_fields(FieldVisitor& visitor) {
  visitor.field("step", step);
  visitor.field("dir", dir);
}

}  // namespace nearsight
