#pragma once
// The completion screen's controller `timerObj`: silence, the finished run's time pulsing between
// two labels, and back to the boot screen on a press of any pad.

#include <string_view>

#include "flow/instance.hpp"
#include "flow/run_timer.hpp"
#include "visibility/colour_ramp.hpp"

namespace nearsight {

inline constexpr std::string_view kCompleteLabel = "Game Complete";
inline constexpr std::string_view kContinuePrompt = "Press [O] to Continue";

class CompletionScreen : public Instance {
 public:
  static constexpr ObjectInfo info = declare_without_sprite("timerObj", Kind::timerObj);
  CompletionScreen() : Instance(info) {}

  void create(Room& room) override;
  void update(Room& room) override;
  void draw(Room& room) override;
  void visit_fields(FieldVisitor& visitor) override;

  // Built once, when the room begins: the run's time stands still on this screen.
  [[nodiscard]] const RunTimer& timer() const { return timer_; }

  int step = 1;
  int dir = 1;
  Colour c{};  // the run time's colour of the last draw
  const ColourRamp* rgb_lut = &wall_ramp();

 private:
  RunTimer timer_;
};

}  // namespace nearsight
