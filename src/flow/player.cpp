/*
 * Turns one pad's stick into whole-pixel moves and the player's overlaps into room change
 * requests. Each update reads the pad, steers, then rebuilds the timer that the draw shows.
 * Requests only stay pending in the room, so the move still runs after one.
 */
#include "flow/player.hpp"

#include <cmath>

#include "flow/blocked_move.hpp"
#include "flow/room.hpp"

namespace nearsight {

int stick_displacement(double value, double speed) {
  if (value > Player::kDeadZone || value < -Player::kDeadZone) {
    // At speed 11.1 a value of 0.5 gives 5.55, so 6 pixels, and -0.5 gives -6.
    return static_cast<int>(std::lround(value * speed));
  }
  return 0;
}

// Parameters are applied after creation, so an `active_gamepad` in level data overrides this.
void Player::create(Room& room) { active_gamepad = room.shared().padnumber; }

void Player::update(Room& room) {
  x_sp = 0;
  y_sp = 0;
  SP = kSpeed;
  const PadState pad = room.services().pad(active_gamepad);
  lh = pad.lh;
  ly = pad.ly;
  steer(room, pad.rb_pressed);
  timer_.build(room.shared().T, room.services().now());
}

void Player::steer(Room& room, bool restart_pressed) {
  if (restart_pressed) {
    room.request_restart();
    room.services().play(Sound::blip);
  }
  x_sp = stick_displacement(lh, SP);
  y_sp = stick_displacement(ly, SP);

  // The three checks test the box where it stands before this frame's move; none of them ends
  // the update, and the last request made counts.
  const Box here = box();
  if (room.overlaps(here, kSolid)) {
    room.request_restart();
    room.services().play(Sound::blip);
  }
  // In the last room a next request would wrap to the first.
  if (room.overlaps(here, kFlag) && !room.is_last_room()) {
    room.request_next();
    room.services().play(Sound::flagsound);
  }
  // Tested last, so touching a flag and a hazard in one frame restarts the room.
  if (room.overlaps(here.shrunk(kHazardMargin), kHazard)) {
    room.request_restart();
    room.services().play(Sound::blip);
  }

  blocked_axis_move(room, *this, x_sp, y_sp, /*leave_self_out=*/false);
}

void Player::draw(Room& room) {
  room.services().draw_text(timer_.time_str, 0.85 * room.width(), 0.9 * room.height());
  room.services().draw_sprite(*this);
}

// Level data parameters find their fields by these names.
void Player::visit_steering_fields(FieldVisitor& visitor) {
  visitor.field("active_gamepad", active_gamepad);
  visitor.field("SP", SP);
  visitor.field("lh", lh);
  visitor.field("ly", ly);
  visitor.field("x_sp", x_sp);
  visitor.field("y_sp", y_sp);
}

void Player::visit_fields(FieldVisitor& visitor) {
  visit_steering_fields(visitor);
  visitor.field("mins", timer_.mins);
  visitor.field("secs", timer_.secs);
}

}  // namespace nearsight
