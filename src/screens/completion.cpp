#include "screens/completion.hpp"

#include "flow/room.hpp"
#include "screens/pad_scan.hpp"
#include "screens/pulse.hpp"

namespace nearsight {

void CompletionScreen::create(Room& room) {
  // The run's music, and whatever the last level's final frame started (its flag's fanfare).
  room.services().stop_all_sounds();
  timer_.build(room.shared().T, room.services().now());
}

void CompletionScreen::update(Room& room) {
  if (const auto pad = first_pad_pressed(room)) {
    room.shared().padnumber = *pad;
    room.request_room("rom");
  }
  advance_pulse(step, dir);
}

void CompletionScreen::draw(Room& room) {
  c = rgb_lut->row(step);
  const double width = room.width();
  const double height = room.height();
  room.services().select_font(Font::font1);
  room.services().draw_text(timer_.time_str, 0.4 * width, 0.5 * height, c);
  // Left selected, as the title screen leaves it.
  room.services().select_font(Font::font0);
  room.services().draw_text(kCompleteLabel, 0.392 * width, 0.4 * height);
  room.services().draw_text(kContinuePrompt, 0.335 * width, 0.65 * height);
}

void CompletionScreen::visit_fields(FieldVisitor& visitor) {
  visitor.field("step", step);
  visitor.field("dir", dir);
  visitor.field("mins", timer_.mins);
  visitor.field("secs", timer_.secs);
}

}  // namespace nearsight
