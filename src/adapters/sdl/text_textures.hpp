#pragma once
// The two text faces, and a cache of rendered texts. Texts are rendered once in white and tinted
// when drawn, so a steady text, or one that only changes colour (the pulsing prompt), makes no new
// texture from frame to frame. A text not drawn for a while is dropped, so the ever-changing timer
// does not pile up textures.
//
// Texts are laid out in room pixels but rendered at the window's resolution: in a window twice the
// room's size a text is rendered at twice its point size and drawn into the same room rectangle,
// so its glyphs stay sharp instead of being stretched.

#include <SDL.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "adapters/sdl/sdl_handles.hpp"
#include "platform/types.hpp"

namespace nearsight {

struct TextTexture {
  SdlPtr<SDL_Texture> texture;  // none: the text draws nothing (empty, or not renderable)
  float width = 0;              // its size in room pixels
  float height = 0;
  bool white = false;  // white in every pixel, as the sprites that tint exactly
  // The same text with its alphas in the four steps of the tinted sprites (0, 85, 170, 255): made
  // when first asked for.
  SdlPtr<SDL_Texture> stepped;
  std::uint64_t last_used = 0;
};

// font0 and font1, open at their point sizes.
using TextFaces = std::array<SdlPtr<TTF_Font>, 2>;

// Finds and opens font0 and font1. Throws PlatformError when a face is missing. Needs SDL2_ttf
// started and no renderer: the game opens them on a thread of its own while its window is being
// made (nothing else uses SDL2_ttf meanwhile).
[[nodiscard]] TextFaces open_text_faces();

class TextTextures {
 public:
  // Opens font0 and font1 at their point sizes. Throws PlatformError when a face is missing.
  explicit TextTextures(SDL_Renderer* renderer);
  TextTextures(SDL_Renderer* renderer, TextFaces faces);

  // The white texture of `text` in `font`, rendered on first use.
  const TextTexture& get(std::string_view text, Font font);
  // The stepped texture of a text `get` has given this frame; none where it cannot be made. SDL's
  // software renderer, which rounds its blend down, draws a text tinted the background colour
  // exactly the background with it.
  SDL_Texture* stepped(std::string_view text, Font font);
  // Ends a frame: drops the texts that have not been drawn for kKeepFrames frames.
  void end_frame();
  [[nodiscard]] std::size_t cached() const;

  // Window pixels per room pixel. A new scale renders every text anew at its new size.
  void set_scale(float scale);
  [[nodiscard]] float scale() const { return scale_; }

  static constexpr std::uint64_t kKeepFrames = 60;
  // Beyond this a text texture would outgrow what renderers take.
  static constexpr float kLargestScale = 8.0F;

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };
  using Cache = std::unordered_map<std::string, TextTexture, Hash, std::equal_to<>>;

  TextTexture render(std::string_view text, Font font);
  [[nodiscard]] SdlPtr<SDL_Surface> render_surface(std::string_view text, Font font);

  SDL_Renderer* renderer_;
  bool software_ = false;  // SDL's software renderer, whose blend rounds down
  TextFaces fonts_;
  std::array<Cache, 2> cache_;
  std::uint64_t frame_ = 0;
  float scale_ = 1.0F;
};

}  // namespace nearsight
