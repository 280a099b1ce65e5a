#pragma once
// What the core asks of the outside world. The game implements these with SDL, the headless
// runner and the tests with the recording platform; the core never sees which.

#include <optional>
#include <string_view>

#include "platform/types.hpp"

namespace nearsight {

inline constexpr int kPadCount = 5;

// One pad as the core sees it in one frame. The stick is in [-1, 1], positive right and down;
// the buttons say whether they went down in this frame.
struct PadState {
  double lh = 0.0;
  double ly = 0.0;
  bool a_pressed = false;
  bool rb_pressed = false;
};

class Pads {
 public:
  virtual ~Pads() = default;
  // Pads 0 to 4; a pad that is not connected, or any other index, reads at rest.
  [[nodiscard]] virtual PadState pad(int index) const = 0;
};

class Audio {
 public:
  virtual ~Audio() = default;
  virtual void play(Sound sound, bool loop) = 0;
  virtual void stop_all() = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  [[nodiscard]] virtual DateTime now() const = 0;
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

struct Platform {
  Pads& pads;
  Audio& audio;
  Clock& clock;
  Canvas& canvas;
};

}  // namespace nearsight
