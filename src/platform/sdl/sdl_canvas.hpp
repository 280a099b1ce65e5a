#pragma once
// Drawing the core's sprites and texts on an SDL renderer, in room pixels, in the order the core
// calls for them. The same canvas draws the game's window and the runner's screenshots.
//
// It draws what can be seen. The room's background is the shading's far colour, and a sprite or
// a text that is white in every pixel, tinted that colour, is exactly that background wherever it
// lands on it: such a draw over plain background changes no pixel and is not issued. Whether
// something drawn earlier in the frame lies under it is kept pixel by pixel; where anything does,
// the draw is issued as asked, so the picture is the one drawing everything gives.
//
// Nor is background painted again where it is already. Each pixel of a frame is painted once, the
// background by a clear of the whole target and the letterbox colour over the bands beside the
// room; and where the picture stays from frame to frame, as SDL's software renderer's does, only
// the boxes the last frame drew in are painted back to background.

#include <SDL.h>

#include <vector>

#include "platform/platform.hpp"
#include "platform/sdl/drawn_area.hpp"
#include "platform/sdl/sprite_textures.hpp"
#include "platform/sdl/text_textures.hpp"

namespace nearsight {

class SdlCanvas final : public Canvas {
 public:
  // The textures must belong to `renderer` and outlive the canvas.
  SdlCanvas(SDL_Renderer* renderer, const SpriteTextures& sprites, TextTextures& texts);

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
  // What the picture is drawn on, as far as it decides which pixels a frame starts from.
  struct TargetState {
    int width = 0;  // the target, in window pixels
    int height = 0;
    int logical_width = 0;
    int logical_height = 0;
    float scale_x = 0;
    float scale_y = 0;
    SDL_Rect viewport{0, 0, 0, 0};  // in window pixels
    bool clipped = false;
    const void* pixels = nullptr;  // a software renderer's window surface
    friend bool operator==(const TargetState& a, const TargetState& b) {
      return a.width == b.width && a.height == b.height && a.logical_width == b.logical_width &&
             a.logical_height == b.logical_height && a.scale_x == b.scale_x &&
             a.scale_y == b.scale_y && SDL_RectEquals(&a.viewport, &b.viewport) == SDL_TRUE &&
             a.clipped == b.clipped && a.pixels == b.pixels;
    }
  };
  [[nodiscard]] TargetState target_state() const;
  // The background over the room and the letterbox colour round it, each pixel painted once.
  void clear_room_and_bands(const TargetState& state);
  // Paints the boxes the last frame drew in back to background; false where a clear is cheaper.
  bool undraw_last_frame();
  // Where the renderer is to put a draw, in room pixels.
  void place(SDL_FRect& target) const;
  void place_text(SDL_FRect& target) const;

  SDL_Renderer* renderer_;
  const SpriteTextures& sprites_;
  TextTextures& texts_;
  bool software_ = false;  // SDL's software renderer, which rounds positions its own way
  bool shown_ = true;
  float scale_x_ = 1.0F;  // window pixels per room pixel in this frame
  float scale_y_ = 1.0F;
  Drawing drawing_ = Drawing::visible;
  DrawnArea drawn_;
  std::vector<PixelBox> drawn_boxes_;  // this frame's draws, in the room, as issued
  TargetState last_target_;            // what the last shown frame was drawn on
  Counts counts_;
};

}  // namespace nearsight
