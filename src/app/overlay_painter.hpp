#pragma once
// How the app's own texts are drawn over the room's frame: through the game's canvas, in the
// game's fonts, placed in room pixels, after the core's draws of the frame and before it ends.
// With none of them drawn the frame is the core's alone.

#include <string_view>

#include "adapters/sdl/sdl_canvas.hpp"
#include "adapters/sdl/text_textures.hpp"
#include "platform/types.hpp"
#include "visibility/colour_ramp.hpp"

namespace nearsight {

// The colours of the times: a gain in a light tint of the walls' near colour, a loss in the
// spikes', labels dimmed; each at least 4.5:1 against the room's far colour.
namespace overlay_colours {
inline constexpr Colour kText{236, 236, 236};
inline constexpr Colour kDim{170, 172, 188};
inline constexpr Colour kGain{150, 220, 204};
inline constexpr Colour kLoss = kSpikeNearColour;
}  // namespace overlay_colours

class OverlayPainter {
 public:
  OverlayPainter(SdlCanvas& canvas, TextTextures& texts) : canvas_(canvas), texts_(texts) {}

  // Its width in room pixels, as the canvas draws it.
  float width(std::string_view text, Font font) {
    return text.empty() ? 0.0F : texts_.get(text, font).width;
  }
  float height(Font font) { return texts_.get("0", font).height; }
  void fill(const SDL_FRect& rect, Colour colour) { canvas_.fill(rect, colour, 1.0); }
  void text(std::string_view text, float x, float y, Font font, Colour colour) {
    if (!text.empty()) canvas_.text({text, x, y, font, colour});
  }
  // A text that changes in every frame (a time to the hundredth), drawn a character at a time,
  // so that each new time makes no new texture: the faces' digits are all of one width.
  float figures(std::string_view text, float x, float y, Font font, Colour colour) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const std::string_view one = text.substr(i, 1);
      canvas_.text({one, x, y, font, colour});
      x += texts_.get(one, font).width;
    }
    return x;
  }
  float figures_width(std::string_view text, Font font) {
    float width = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
      width += texts_.get(text.substr(i, 1), font).width;
    return width;
  }

 private:
  SdlCanvas& canvas_;
  TextTextures& texts_;
};

}  // namespace nearsight
