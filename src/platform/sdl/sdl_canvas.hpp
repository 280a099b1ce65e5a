#pragma once
// Drawing the core's sprites and texts on an SDL renderer, in room pixels, in the order the core
// calls for them. The same canvas draws the game's window and the runner's screenshots.
//
// It draws what can be seen. The room's background is the shading's far colour, and a sprite or
// a text that is white in every pixel, tinted that colour, is exactly that background wherever it
// lands on it: such a draw over plain background changes no pixel and is not issued. Whether
// something drawn earlier in the frame lies under it is kept pixel by pixel; where anything does,
// the draw is issued as asked, so the picture is the one drawing everything gives.

#include <SDL.h>

#include "platform/platform.hpp"
#include "platform/sdl/drawn_area.hpp"
#include "platform/sdl/sprite_textures.hpp"
#include "platform/sdl/text_textures.hpp"

namespace nearsight {

class SdlCanvas final : public Canvas {
 public:
  // The textures must belong to `renderer` and outlive the canvas.
  SdlCanvas(SDL_Renderer* renderer, const SpriteTextures& sprites, TextTextures& texts)
      : renderer_(renderer), sprites_(sprites), texts_(texts) {}

  // Starts a frame's drawing. A frame that will be shown clears the target (the letterbox around
  // the room, the room background inside it) and draws; a catch-up frame that the next one will
  // cover anyway draws nothing. The room is the renderer's logical size, or without one its
  // viewport.
  enum class Shown : bool { no, yes };
  void begin_frame(Shown shown = Shown::yes);
  void sprite(const SpriteDraw& draw) override;
  void text(const TextDraw& draw) override;
  // After the frame's draws: lets the text cache forget texts that are no longer drawn.
  void end_frame() { texts_.end_frame(); }

  // Every draw issued, the ones that change no pixel too: what the saving is measured and checked
  // against. The game draws only what can be seen.
  enum class Drawing : bool { visible, everything };
  void set_drawing(Drawing drawing) { drawing_ = drawing; }

  // This frame's draw calls so far that reached the renderer, and the ones saved.
  struct Counts {
    int issued = 0;
    int saved = 0;
  };
  [[nodiscard]] Counts counts() const { return counts_; }

 private:
  // Whether a draw of a `white` texture in `colour` over `box` can be left out, and if it cannot,
  // notes the box as drawn.
  bool leave_out(bool white, Colour colour, PixelBox box);

  SDL_Renderer* renderer_;
  const SpriteTextures& sprites_;
  TextTextures& texts_;
  bool shown_ = true;
  Drawing drawing_ = Drawing::visible;
  DrawnArea drawn_;
  Counts counts_;
};

}  // namespace nearsight
