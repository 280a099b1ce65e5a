#include "platform/sdl/sprite_textures.hpp"

#include <SDL_image.h>

#include <string>

#include "platform/sdl/platform_error.hpp"

namespace nearsight {

SpriteTextures::SpriteTextures(SDL_Renderer* renderer, const SpriteCatalog& sprites,
                               const std::filesystem::path& dir) {
  textures_.reserve(sprites.size());
  for (std::size_t i = 0; i < sprites.size(); ++i) {
    const SpriteInfo& info = sprites.info(static_cast<SpriteId>(i));
    const std::filesystem::path file = dir / (info.name + ".png");
    const SdlPtr<SDL_Surface> surface(IMG_Load(file.c_str()));
    if (!surface) {
      throw PlatformError(file.string() + ": cannot read the sprite (" + IMG_GetError() +
                          "); build nearsight-make-sprites and run it on the sprite directory");
    }
    // The catalogue's size is every instance's box; a picture of another size would draw the
    // instance somewhere its box is not.
    if (surface->w != info.width || surface->h != info.height) {
      throw PlatformError(file.string() + ": the sprite is " + std::to_string(surface->w) + "x" +
                          std::to_string(surface->h) + " but was catalogued as " +
                          std::to_string(info.width) + "x" + std::to_string(info.height) +
                          "; the file changed while the game started");
    }
    SdlPtr<SDL_Texture> texture(SDL_CreateTextureFromSurface(renderer, surface.get()));
    if (!texture) {
      throw PlatformError(file.string() + ": cannot make a texture of the sprite (" +
                          SDL_GetError() + ")");
    }
    SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    textures_.push_back({std::move(texture), info.width, info.height});
  }
}

}  // namespace nearsight
