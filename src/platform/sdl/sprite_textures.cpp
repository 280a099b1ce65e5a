/*
 * Turns each catalogued sprite's PNG into a texture: the file is read whole into memory, checked,
 * decoded, compared with the catalogue's size and handed to the renderer. A failure at any of
 * these steps throws PlatformError out of the constructor, so no object exists with only some of
 * its sprites.
 */
#include "platform/sdl/sprite_textures.hpp"

#include <SDL_image.h>

#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "level/level_loader.hpp"
#include "level/png_size.hpp"
#include "platform/sdl/platform_error.hpp"

namespace nearsight {

namespace {

// Far more than any sprite needs; a bigger file is not one of ours.
constexpr std::uintmax_t kLargestFile = 64 * 1024 * 1024;

[[noreturn]] void sprite_fault(const std::filesystem::path& file, const std::string& what) {
  throw PlatformError(file.string() + ": " + what + "; " + kRemakeSpriteHint);
}

std::string read_sprite_file(const std::filesystem::path& file) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error) sprite_fault(file, "cannot read the sprite (" + error.message() + ")");
  // Checked before anything is read. A file of exactly 67,108,864 bytes still passes, which keeps
  // the constructor's cast of the size to int in range.
  if (size > kLargestFile) sprite_fault(file, "the sprite file is too big to be one of ours");
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that cannot be opened sets the fail bit without the end-of-file bit, and is caught
  // here.
  if (!in && !in.eof()) sprite_fault(file, "cannot read the sprite");
  return bytes;
}

}  // namespace

SpriteTextures::SpriteTextures(SDL_Renderer* renderer, const SpriteCatalog& sprites,
                               const std::filesystem::path& dir) {
  textures_.reserve(sprites.size());
  // Textures are appended in catalogue order, so a sprite's id is also its index in `textures_`.
  for (std::size_t i = 0; i < sprites.size(); ++i) {
    const SpriteInfo& info = sprites.info(static_cast<SpriteId>(i));
    const std::filesystem::path file = dir / (info.name + ".png");
    const std::string bytes = read_sprite_file(file);
    if (const std::string fault = png_chunk_fault(bytes); !fault.empty()) {
      sprite_fault(file, "the sprite is damaged: " + fault);
    }
    // SDL reads straight from `bytes` without copying, so the string must live until decoding
    // ends. The final 1 has SDL_image close the stream, on failure too.
    const SdlPtr<SDL_Surface> surface(
        IMG_Load_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1));
    if (!surface) {
      sprite_fault(file, std::string("cannot read the sprite (") + IMG_GetError() + ")");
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
    // Set explicitly because a picture without an alpha channel would otherwise not blend, and the
    // canvas's alpha for a draw would have no effect on it.
    SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    textures_.push_back({std::move(texture), info.width, info.height});
  }
}

}  // namespace nearsight
