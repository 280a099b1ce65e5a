#include "screens/demo_runner.hpp"

#include <algorithm>

#include "flow/room.hpp"
#include "objects/wall.hpp"
#include "visibility/visibility.hpp"

namespace nearsight {

void DemoRunner::create(Room& room) {
  startx = x;
  starty = y;
  step = 1;
  // The title's controller comes first in the room and has set the pad number already.
  active_gamepad = room.shared().padnumber;
  const RoomLayout& layout = room.layout();
  if (layout.demo == TitleDemo::none ||
      (layout.demo == TitleDemo::own && layout.demo_rows.empty())) {
    remove();
    return;
  }
  if (layout.demo == TitleDemo::own) {
    record.assign(layout.demo_rows.size() + 1, {0.0, 0.0});
    for (std::size_t row = 1; row < record.size(); ++row) {
      record[row] = {layout.demo_rows[row - 1].lh, layout.demo_rows[row - 1].ly};
    }
    return;
  }
  record.assign(kDemoRows + 1, {0.0, 0.0});
  for (int row = 1; row <= kDemoRows; ++row) {
    const DemoSample& sample = kDemoRecord[static_cast<std::size_t>(row - 1)];
    record[static_cast<std::size_t>(row)] = {demo_stick(sample.h), demo_stick(sample.v)};
  }
}

void DemoRunner::update(Room& room) {
  x_sp = 0;
  y_sp = 0;
  SP = kSpeed;
  // Level data may set the step anywhere; the table is read within its rows.
  const auto& row = record[static_cast<std::size_t>(std::clamp(step, 1, rows()))];
  lh = row[0];
  ly = row[1];
  steer(room, room.services().pad(active_gamepad).rb_pressed);
  ++step;
  if (step > rows()) {
    // Straight back to the start, whatever stands there now: a solid on it is found as a crush
    // by the next update.
    step = 1;
    x = startx;
    y = starty;
  }
}

void DemoRunner::draw(Room& room) {
  // Every instance of the wall kind is a Wall or built on one: kinds follow the class chain.
  room.for_each(kWall, [](Instance& wall) { static_cast<Wall&>(wall).D = kDemoWallFactor; });
  room.services().draw_sprite(*this);
}

void DemoRunner::visit_fields(FieldVisitor& visitor) {
  visitor.field("startx", startx);
  visitor.field("starty", starty);
  visitor.field("step", step);
  visit_steering_fields(visitor);
}

}  // namespace nearsight
