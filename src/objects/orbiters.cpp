/*
 * Each orbiter turns its `Orbit` once an update and then moves by the step that turn left in
 * `x_sp` and `y_sp`. The wall pushes between the two, because the push needs the new step but the
 * old position.
 */
#include "objects/orbiters.hpp"

#include "flow/room.hpp"
#include "objects/push.hpp"
#include "visibility/visibility.hpp"

namespace nearsight {

void OrbitingWall::update(Room& room) {
  lock_test(room);
  orbit.turn();
  push(room);
  orbit.move(*this);
}

void OrbitingWall::push(Room& room) const {
  const int x_sp = orbit.x_sp;
  const int y_sp = orbit.y_sp;
  const Box here = box();
  push_players(room, here, x_sp, y_sp);
  if (Instance* creeper = room.first_overlap(here.shifted(x_sp, 0), kCreeper)) {
    creeper->x = shifted_coordinate(creeper->x, x_sp);
    room.moved(*creeper);
  }
  // Searched afresh after the horizontal push, so it may find another creeper, or the same one at
  // its new place and move it diagonally.
  if (Instance* creeper = room.first_overlap(here.shifted(0, y_sp), kCreeper)) {
    creeper->y = shifted_coordinate(creeper->y, y_sp);
    room.moved(*creeper);
  }
}

void OrbitingWall::draw(Room& room) { draw_wall(room, kMoverFactor); }

void OrbitingWall::visit_fields(FieldVisitor& visitor) {
  orbit.visit_fields(visitor);
  LockableWall::visit_fields(visitor);
}

void OrbitingFlag::update(Room& room) {
  Flag::update(room);
  orbit.turn();
  orbit.move(*this);
}

void OrbitingFlag::visit_fields(FieldVisitor& visitor) {
  orbit.visit_fields(visitor);
  Flag::visit_fields(visitor);
}

void OrbitingKey::update(Room& /*room*/) {
  orbit.turn();
  orbit.move(*this);
}

void OrbitingKey::visit_fields(FieldVisitor& visitor) {
  orbit.visit_fields(visitor);
  Key::visit_fields(visitor);
}

}  // namespace nearsight
