#pragma once
// Orbiting: every frame an orbiter turns its heading by one degree and moves one whole-pixel step
// of about six pixels along it. There is no stored centre: the loop closes because the rounded
// steps of one full turn add up to nothing, so after every 360 frames the orbiter stands exactly
// where the layout placed it. Nothing stops an orbiter: it passes through everything.
//
// With y growing downward, speed 1 turns the heading from right to down (clockwise on screen)
// and the loop hangs below the placed position; speed -1 goes counterclockwise and the loop
// stands above it. Either way it is 692 pixels across.

#include "flow/instance.hpp"

namespace nearsight {

struct Orbit {
  explicit Orbit(double speed) : orbit_speed(speed) {}

  double orbit_angle = 0.0;   // the heading in degrees: 0 right, 90 down; never wrapped
  double orbit_radius = 6.0;  // the length of every step before rounding
  double orbit_speed;         // degrees added to the heading every frame
  int x_sp = 0;
  int y_sp = 0;

  // Turns the heading, then works out this frame's step from it.
  void turn();
  void move(Instance& self) const {
    self.x = shifted_coordinate(self.x, x_sp);
    self.y = shifted_coordinate(self.y, y_sp);
  }
  void visit_fields(FieldVisitor& visitor);
};

}  // namespace nearsight
