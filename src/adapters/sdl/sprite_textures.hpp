#pragma once
// The sprites of the catalogue as textures of one renderer, loaded once at start from
// `NAME.png` in the sprite directory. Reading and decoding the files needs no renderer
// (read_sprite_pictures), so the game does it on a thread of its own while its window and renderer
// are being made, and only makes the textures on the window's thread.

#include <SDL.h>

#include <filesystem>
#include <vector>

#include "adapters/sdl/sdl_handles.hpp"
#include "flow/sprites.hpp"

namespace nearsight {

struct SpriteTexture {
  SdlPtr<SDL_Texture> texture;
  int width = 0;
  int height = 0;
  // Every pixel white, the see-through ones too: tinted, it shows the tint wherever it shows at
  // all, even where a scaled window smooths its pixels together.
  bool white = false;
};

// Whether every pixel of the surface is white, whatever its alpha.
[[nodiscard]] bool all_white(SDL_Surface* surface);

// Whether the renderer is SDL's software renderer, whose blend rounds down and whose scaled copies
// go through a smoothed scratch picture: what it draws exactly needs care of its own.
[[nodiscard]] bool software_renderer(SDL_Renderer* renderer);

// A sprite's file, decoded: what its texture is made from.
struct SpritePicture {
  SdlPtr<SDL_Surface> surface;
  bool white = false;  // see SpriteTexture::white
};

// Reads and decodes every sprite of the catalogue, in its order, from `NAME.png` in `dir`. Throws
// PlatformError naming the file that is missing, cannot be read, or is not the catalogued size.
// Touches no renderer: any thread may call it.
[[nodiscard]] std::vector<SpritePicture> read_sprite_pictures(const SpriteCatalog& sprites,
                                                              const std::filesystem::path& dir);

class SpriteTextures {
 public:
  // Throws PlatformError naming the file that is missing or cannot be read.
  SpriteTextures(SDL_Renderer* renderer, const SpriteCatalog& sprites,
                 const std::filesystem::path& dir);
  // From pictures read_sprite_pictures gave for the same catalogue and directory.
  SpriteTextures(SDL_Renderer* renderer, const SpriteCatalog& sprites,
                 const std::filesystem::path& dir, std::vector<SpritePicture> pictures);

  // None for an id outside the catalogue.
  [[nodiscard]] const SpriteTexture* find(SpriteId id) const {
    if (id < 0 || static_cast<std::size_t>(id) >= textures_.size()) return nullptr;
    return &textures_[static_cast<std::size_t>(id)];
  }

 private:
  std::vector<SpriteTexture> textures_;
};

}  // namespace nearsight
