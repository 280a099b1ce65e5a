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
// Nor is a pixel painted again to what it is already. Each pixel of a frame is painted once, the
// background by a clear of the whole target and the letterbox colour over the bands beside the
// room. Where the picture stays from frame to frame, as SDL's software renderer's does, a frame
// starts from the last one's: a draw that is the same as one of the last frame, which lay over
// nothing else then and lies over nothing drawn before it now, is left as it stands, the rest of
// the last frame is painted back to background, and the new draws follow in order; such a frame is
// drawn by end_frame, which must come before the present. (The first frame on a target is drawn
// as it is called, so that a single picture, a screenshot, needs no end_frame.)

#include <SDL.h>

#include <cstdint>
#include <span>
#include <vector>

#include "adapters/sdl/drawn_area.hpp"
#include "adapters/sdl/sprite_textures.hpp"
#include "adapters/sdl/text_textures.hpp"
#include "platform/platform.hpp"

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
  // The core's frame, its calls in order.
  void draw_frame() override {
    draw_calls(frame_.calls(), frame_.text_slots());
    frame_.clear();
  }
  // Calls in order, their texts in the slots that the text calls name.
  void draw_calls(std::span<const DrawCall> calls, std::span<const RecordedText> texts);
  void sprite(const SpriteDraw& draw);
  void text(const TextDraw& draw);
  // A rectangle of room pixels in one colour and opacity, in call order with the rest: the
  // panels the menus draw over a room.
  void fill(const SDL_FRect& rect, Colour colour, double alpha);
  // After the frame's draws, before the present: finishes a frame that starts from the last one's
  // picture, and lets the text cache forget texts that are no longer drawn.
  void end_frame();

  // Every draw issued, the ones that change no pixel too: what the saving is measured and checked
  // against. The game draws only what can be seen.
  enum class Drawing : bool { visible, everything };
  void set_drawing(Drawing drawing) { drawing_ = drawing; }

  // This frame's draw calls (complete after end_frame): the ones that reached the renderer, the
  // ones saved as the background itself, and the ones kept as the last frame drew them.
  struct Counts {
    int issued = 0;
    int saved = 0;
    int kept = 0;
  };
  [[nodiscard]] Counts counts() const { return counts_; }

 private:
  // One copy of a texture onto the target, as issued.
  struct Copy {
    SDL_Texture* texture = nullptr;
    SDL_FRect target{0, 0, 0, 0};  // placed, in room pixels
    Colour colour;
    Uint8 alpha = 255;
    int flip = SDL_FLIP_NONE;
    PixelBox box;               // the room pixels it may change
    bool over_earlier = false;  // something drawn before it in the frame lies under it
    bool kept = false;          // it stands from the last frame, as that frame drew it
    friend bool operator==(const Copy& a, const Copy& b) {
      return a.texture == b.texture && a.target.x == b.target.x && a.target.y == b.target.y &&
             a.target.w == b.target.w && a.target.h == b.target.h && a.colour == b.colour &&
             a.alpha == b.alpha && a.flip == b.flip;
    }
  };
  // Whether a draw of a `white` texture in `colour` over `box` can be left out as the background.
  bool leave_out(bool white, Colour colour, PixelBox box);
  // Notes the copy as drawn, and draws it, or in a frame that starts from the last one's, leaves
  // it for the frame's end.
  void issue(Copy copy);
  void draw(const Copy& copy);
  // The frame that started from the last one's: what stays of it stays, the rest goes back to
  // background, then the new copies are drawn in order.
  void draw_retained_frame();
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
  // Whether this frame can start from the last one's picture rather than a clear.
  [[nodiscard]] bool can_retain() const;
  // Where the renderer is to put a draw, in room pixels.
  void place(SDL_FRect& target) const;
  void place_text(SDL_FRect& target) const;

  SDL_Renderer* renderer_;
  SdlPtr<SDL_Texture> white_;  // one white pixel, stretched for a fill; made when first asked for
  const SpriteTextures& sprites_;
  TextTextures& texts_;
  bool software_ = false;  // SDL's software renderer, which rounds positions its own way
  bool shown_ = true;
  float scale_x_ = 1.0F;  // window pixels per room pixel in this frame
  float scale_y_ = 1.0F;
  Drawing drawing_ = Drawing::visible;
  DrawnArea drawn_;
  std::vector<Copy> copies_;  // this frame's copies, issued or kept
  TargetState last_target_;   // what the last shown frame was drawn on
  // The last shown frame's copies, and for each whether it overlapped none of the others then and
  // what has become of it in this frame.
  enum class Old : std::uint8_t { standing, alone, kept };
  std::vector<Copy> last_copies_;
  std::vector<Old> last_state_;
  bool retaining_ = false;  // this frame started from the last one's picture
  Counts counts_;
};

}  // namespace nearsight
