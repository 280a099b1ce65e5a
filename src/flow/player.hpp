#pragma once
// The player `pl`: the avatar of a level room, steered by the controlling pad's left stick.

#include <cstdint>

#include "flow/instance.hpp"
#include "flow/run_timer.hpp"

namespace nearsight {

class Player : public Instance {
 public:
  static constexpr ObjectInfo info = declare("pl", Kind::pl);

  Player() : Player(info) {}

  void create(Room& room) override;
  void update(Room& room) override;
  void draw(Room& room) override;
  void visit_fields(FieldVisitor& visitor) override;

  [[nodiscard]] const RunTimer& timer() const { return timer_; }

  static constexpr double kSpeed = 11.1;
  static constexpr double kDeadZone = 0.1;
  static constexpr int kHazardMargin = 2;

  int active_gamepad = 0;
  double SP = kSpeed;
  double lh = 0.0;
  double ly = 0.0;
  int x_sp = 0;
  int y_sp = 0;

 protected:
  explicit Player(const ObjectInfo& object) : Instance(object) {}

  // Steps 3 to 8 of the update, with this frame's stick values already in `lh` and `ly` and
  // whether the restart button went down: restart button, dead zone and speed, crush, flag and
  // hazard checks, and the move. The demo runner runs the same with recorded stick values.
  void steer(Room& room, bool restart_pressed);
  // The fields that steering uses, from `active_gamepad` to `y_sp`.
  void visit_steering_fields(FieldVisitor& visitor);

 private:
  RunTimer timer_;
};

// The whole-pixel displacement of one stick axis: nothing inside the dead zone (its ends
// included), otherwise value x speed rounded to the nearest whole number.
int stick_displacement(double value, double speed);

}  // namespace nearsight
