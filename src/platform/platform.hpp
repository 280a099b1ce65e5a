#pragma once
// What the core asks of the outside world: sound and drawing. The game implements these with
// SDL, the headless runner and the tests with the recording platform; the core never sees which.
// What the core reads (pads, the clock) comes in as each frame's input (flow/frame_input.hpp).

#include "platform/draw_list.hpp"
#include "platform/types.hpp"

namespace nearsight {

class Audio {
 public:
  virtual ~Audio() = default;
  virtual void play(Sound sound, bool loop) = 0;
  virtual void stop_all() = 0;
};

// Drawing: the core adds a frame's draw calls to the canvas's list in its draws, a store each,
// and lets the canvas draw them at once when the draws are done.
class Canvas {
 public:
  virtual ~Canvas() = default;
  // The list the frame's calls go into. It is the canvas's for its life, buffers and all, so that
  // a game made anew on the same canvas fills buffers that have their size already.
  [[nodiscard]] DrawList& frame() { return frame_; }
  // The frame's draws are done: draws the calls in frame(), in order, and leaves it empty.
  virtual void draw_frame() = 0;

 protected:
  DrawList frame_;
};

// What the game writes to: pads and the clock are read through the frame input instead.
struct Platform {
  Audio& audio;
  Canvas& canvas;
};

}  // namespace nearsight
