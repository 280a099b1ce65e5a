#pragma once
// The creeper `creeper`: a hazard that stands still until the player comes within a tenth of the
// room's width, then every frame steps about 7 pixels straight toward the player's position,
// stopping at walls as the player does. One that finds itself inside a solid (overrun by an
// orbiting wall or a moving block, or pushed into a wall) removes itself. It fades in as the
// player approaches, and is at least 30% opaque whenever it chases.

#include "flow/instance.hpp"

namespace nearsight {

class Creeper : public Instance {
 public:
  static constexpr ObjectInfo info = declare("creeper", Kind::creeper, kHazard);
  Creeper() : Instance(info) {}

  static constexpr double kSpeed = 7.05;
  // It chases while r x 7 is below 0.7, r the player distance over the room's width: within a
  // tenth of the width, a gap of exactly a tenth not counting.
  static constexpr double kChaseFactor = 7.0;
  static constexpr double kChaseBelow = 0.7;

  // Keeps nothing from frame to frame but its position: out of range it stands still at once.
  void update(Room& room) override;
  void draw(Room& room) override;
  void visit_fields(FieldVisitor& visitor) override;

  double SP = kSpeed;
  double angle = 0.0;  // degrees from +x, counterclockwise on screen (90 is up); set while chasing
  int x_sp = 0;
  int y_sp = 0;
  double g = 0.0;  // the opacity of the last draw
};

}  // namespace nearsight
