#pragma once
// What the core asks of the outside world: sound and drawing. The game implements these with
// SDL, the headless runner and the tests with the recording platform; the core never sees which.
// What the core reads (pads, the clock) comes in as each frame's input (flow/frame_input.hpp).

#include <optional>
#include <string_view>

#include "platform/types.hpp"

namespace nearsight {

class Audio {
 public:
  virtual ~Audio() = default;
  virtual void play(Sound sound, bool loop) = 0;
  virtual void stop_all() = 0;
};

struct SpriteDraw {
  int id = 0;  // the drawing instance's index in its room's layout
  SpriteId sprite = kNoSprite;
  int x = 0;
  int y = 0;
  Colour blend = kWhite;
  double alpha = 1.0;
  double xscale = 1.0;
  double yscale = 1.0;
};

struct TextDraw {
  std::string_view text;  // valid for the call only
  double x = 0.0;         // top-left corner, room pixels
  double y = 0.0;
  Font font = Font::font0;
  std::optional<Colour> colour;  // none: the default text colour
};

class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual void sprite(const SpriteDraw& draw) = 0;
  virtual void text(const TextDraw& draw) = 0;
};

// What the game writes to: pads and the clock are read through the frame input instead.
struct Platform {
  Audio& audio;
  Canvas& canvas;
};

}  // namespace nearsight
