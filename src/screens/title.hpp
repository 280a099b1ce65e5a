#pragma once
// The title screen's controller `startobj`: the music, the pulsing start prompt and the credit
// line, and the choice of the controlling pad. Until a pad starts the run it keeps the run's
// start `T` at the time of its latest update, so no time builds up while the title is shown.

#include <string_view>

#include "flow/instance.hpp"
#include "visibility/colour_ramp.hpp"

namespace nearsight {

inline constexpr std::string_view kStartPrompt = "Press [O] to Start";
// Its last character is a blank.
inline constexpr std::string_view kCreditLine =
    "By Ivo Marten, Music - \"Varuruzu\" by Lise Oakley ";

class TitleScreen : public Instance {
 public:
  static constexpr ObjectInfo info = declare_without_sprite("startobj", Kind::startobj);
  TitleScreen() : Instance(info) {}

  // The prompt's left edge is this many font0 point sizes left of the room's middle.
  static constexpr int kPromptOffsetInPoints = 11;
  static constexpr double kCreditX = 200.0;

  void create(Room& room) override;
  void update(Room& room) override;
  void draw(Room& room) override;
  void visit_fields(FieldVisitor& visitor) override;

  int step = 1;  // the pulse's ramp row
  int dir = 1;   // 1 toward the dark end, 0 back toward the light end
  Colour c{};    // the prompt colour of the last draw
  const ColourRamp* rgb_lut = &wall_ramp();
};

}  // namespace nearsight
