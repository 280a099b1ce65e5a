#include "objects/creeper.hpp"

#include <cmath>
#include <numbers>

#include "flow/blocked_move.hpp"
#include "flow/room.hpp"
#include "visibility/visibility.hpp"

namespace nearsight {

void Creeper::update(Room& room) {
  x_sp = 0;
  y_sp = 0;
  SP = kSpeed;
  const double distance = room.player_distance(*this);
  if (scaled_distance(distance, kChaseFactor, room.width()) < kChaseBelow) {
    // Toward the first player's position (not its box's centre), each component rounded on its
    // own; on the player's very position the heading is 0 and the step (7, 0).
    const Instance& target = *room.first(kPlayer);
    // Up is positive: y grows downward. Level with the player the heading is exactly 0 or 180.
    const double radians =
        std::atan2(static_cast<double>(y - target.y), static_cast<double>(target.x - x));
    angle = radians * (180.0 / std::numbers::pi);
    x_sp = static_cast<int>(std::lround(SP * std::cos(radians)));
    y_sp = static_cast<int>(std::lround(-SP * std::sin(radians)));
  }
  // Removed, it finishes its update, but nothing finds or sees it any more.
  if (room.overlaps(box(), kSolid)) remove();
  blocked_axis_move(room, *this, x_sp, y_sp, /*leave_self_out=*/false);
}

void Creeper::draw(Room& room) { g = draw_faded(room, *this); }

void Creeper::visit_fields(FieldVisitor& visitor) {
  visitor.field("SP", SP);
  visitor.field("angle", angle);
  visitor.field("x_sp", x_sp);
  visitor.field("y_sp", y_sp);
  visitor.field("g", g);
}

}  // namespace nearsight
