#pragma once
// How the menus draw over a room: panels and texts through the game's own canvas, in the game's
// fonts and in colours of its ramps, placed in room pixels.

#include <SDL.h>

#include <string_view>

#include "adapters/sdl/sdl_canvas.hpp"
#include "adapters/sdl/text_textures.hpp"
#include "platform/types.hpp"
#include "visibility/colour_ramp.hpp"

namespace nearsight {

// The menus' colours: the wall ramp's near colour for what is chosen, the spike ramp's for a
// refusal, the room's far colour deepened for the panels.
namespace menu_colours {
inline constexpr Colour kPanel{22, 22, 30};
inline constexpr Colour kChosen = kWallNearColour;
inline constexpr Colour kText{236, 236, 236};
inline constexpr Colour kDim{150, 152, 168};
inline constexpr Colour kOff{104, 104, 120};
inline constexpr Colour kRefused = kSpikeNearColour;
}  // namespace menu_colours

class MenuPainter {
 public:
  MenuPainter(SdlCanvas& canvas, TextTextures& texts) : canvas_(canvas), texts_(texts) {}

  void fill(const SDL_FRect& rect, Colour colour, double alpha = 1.0) {
    canvas_.fill(rect, colour, alpha);
  }
  void text(std::string_view text, float x, float y, Font font, Colour colour) {
    if (!text.empty()) canvas_.text({text, x, y, font, colour});
  }
  // A text centred on `centre_x`.
  void centred(std::string_view text, float centre_x, float y, Font font, Colour colour) {
    this->text(text, centre_x - width(text, font) / 2, y, font, colour);
  }
  // Its width in room pixels, as the canvas will draw it.
  float width(std::string_view text, Font font) {
    return text.empty() ? 0.0F : texts_.get(text, font).width;
  }
  float height(Font font) { return texts_.get("0", font).height; }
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

 private:
  SdlCanvas& canvas_;
  TextTextures& texts_;
};

}  // namespace nearsight
