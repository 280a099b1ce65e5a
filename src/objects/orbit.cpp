#include "objects/orbit.hpp"

#include <cmath>
#include <numbers>

namespace nearsight {

void Orbit::turn() {
  orbit_angle += orbit_speed;
  // The step depends on the heading only modulo a full turn. Reducing it first (exactly) keeps
  // the radians small however long the room runs, so the loop never drifts.
  const double radians = std::fmod(orbit_angle, 360.0) * (std::numbers::pi / 180.0);
  x_sp = static_cast<int>(std::lround(orbit_radius * std::cos(radians)));
  y_sp = static_cast<int>(std::lround(orbit_radius * std::sin(radians)));
}

void Orbit::visit_fields(FieldVisitor& visitor) {
  visitor.field("orbit_angle", orbit_angle);
  visitor.field("orbit_radius", orbit_radius);
  visitor.field("orbit_speed", orbit_speed);
  visitor.field("x_sp", x_sp);
  visitor.field("y_sp", y_sp);
}

}  // namespace nearsight
