#pragma once
// The room's last frame as the core drew it, kept so that it can be drawn again under a menu
// while no room frame runs. The core's draws go into this canvas's list as into any; it hands
// them to the SDL canvas to draw, and keeps them until the next frame's, the two lists going
// round so that keeping allocates nothing.

#include "adapters/sdl/sdl_canvas.hpp"
#include "platform/platform.hpp"

namespace nearsight {

class RoomPicture final : public Canvas {
 public:
  explicit RoomPicture(SdlCanvas& canvas) : canvas_(canvas) {}

  void draw_frame() override {
    swap(frame_, kept_);
    frame_.clear();
    canvas_.draw_calls(kept_.calls(), kept_.text_slots());
  }
  // The last frame's calls once more, in order, into the SDL canvas's frame begun.
  void draw_again() { canvas_.draw_calls(kept_.calls(), kept_.text_slots()); }

 private:
  SdlCanvas& canvas_;
  DrawList kept_;
};

}  // namespace nearsight
