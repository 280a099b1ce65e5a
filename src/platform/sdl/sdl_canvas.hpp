#pragma once
// Drawing the core's sprites and texts on an SDL renderer, in room pixels. The same canvas draws
// the game's window and the runner's screenshots.

#include <SDL.h>

#include "platform/platform.hpp"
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
  // cover anyway draws nothing.
  enum class Shown : bool { no, yes };
  void begin_frame(Shown shown = Shown::yes);
  void sprite(const SpriteDraw& draw) override;
  void text(const TextDraw& draw) override;
  // After the frame's draws: lets the text cache forget texts that are no longer drawn.
  void end_frame() { texts_.end_frame(); }

 private:
  SDL_Renderer* renderer_;
  const SpriteTextures& sprites_;
  TextTextures& texts_;
  bool shown_ = true;
};

}  // namespace nearsight
