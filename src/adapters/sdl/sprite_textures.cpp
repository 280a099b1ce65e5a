/*
 * Loads the catalogue's sprites in two stages. read_sprite_pictures reads, checks and decodes each
 * PNG into a surface and notes whether it is all white; SpriteTextures then uploads those surfaces
 * to a renderer. Pictures and textures both keep the catalogue's order, so a sprite's id is its
 * index throughout. A sprite that fails at either stage ends the loading with a PlatformError that
 * names its file.
 */
#include "adapters/sdl/sprite_textures.hpp"

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include "adapters/sdl/platform_error.hpp"
#include "adapters/sdl/png_pictures.hpp"
#include "sprite_files/png_size.hpp"

namespace nearsight {

namespace {

// Far more than any sprite needs; a bigger file is not one of ours.
constexpr std::uintmax_t kLargestFile = 64 * 1024 * 1024;

[[noreturn]] void sprite_fault(const std::filesystem::path& file, const std::string& what) {
  throw PlatformError(file.string() + ": " + what + "; " + kRemakeSpriteHint);
}

std::string read_sprite_file(const std::filesystem::path& file) {
  std::error_code error;
  // The overload with an error code does not throw, so a missing file is reported as a
  // PlatformError like the other faults. Asking the size first also keeps a huge file out of
  // memory; one of exactly 67108864 bytes still passes.
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error) sprite_fault(file, "cannot read the sprite (" + error.message() + ")");
  if (size > kLargestFile) sprite_fault(file, "the sprite file is too big to be one of ours");
  std::ifstream in(file, std::ios::binary);
  // The extra brackets round the first argument keep this from being parsed as a function
  // declaration.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that could not be opened sets the fail bit without the end-of-file bit, and is caught
  // here.
  if (!in && !in.eof()) sprite_fault(file, "cannot read the sprite");
  return bytes;
}

}  // namespace

bool all_white(SDL_Surface* surface) {
  const SDL_PixelFormat* format = surface->format;
  // The loop below reads each pixel as one Uint32, so palette pictures and other pixel sizes are
  // converted first. The converted format has four bytes and no palette, so the call goes only one
  // level deep.
  if (format->BytesPerPixel != 4 || format->palette != nullptr) {
    const SdlPtr<SDL_Surface> converted(
        SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0));
    return converted && all_white(converted.get());
  }
  // White is every colour bit set, whichever way round the channels lie.
  const Uint32 colour_bits = format->Rmask | format->Gmask | format->Bmask;
  // A surface that cannot be locked counts as not white, as does one that cannot be converted.
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  bool white = true;
  for (int y = 0; y < surface->h && white; ++y) {
    // The pitch is in bytes and may be more than four times the width, so rows are stepped over as
    // bytes, not pixels.
    const auto* row =
        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) +
                                        static_cast<std::ptrdiff_t>(y) * surface->pitch);
    for (int x = 0; x < surface->w; ++x) {
      // Alpha is outside the mask: a pixel of 255, 255, 255 with alpha 0 is white, while 254 in
      // one colour ends the search.
      if ((row[x] & colour_bits) != colour_bits) {
        white = false;
        break;
      }
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  return white;
}

// A renderer that cannot be queried counts as not software; the name is read only once the query
// has filled it in.
bool software_renderer(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  return SDL_GetRendererInfo(renderer, &info) == 0 && info.name != nullptr &&
         std::string_view(info.name) == "software";
}

std::vector<SpritePicture> read_sprite_pictures(const SpriteCatalog& sprites,
                                                const std::filesystem::path& dir) {
  std::vector<SpritePicture> pictures;
  pictures.reserve(sprites.size());
  for (std::size_t i = 0; i < sprites.size(); ++i) {
    const SpriteInfo& info = sprites.info(static_cast<SpriteId>(i));
    const std::filesystem::path file = dir / (info.name + ".png");
    const std::string bytes = read_sprite_file(file);
    if (const std::string fault = png_chunk_fault(bytes); !fault.empty()) {
      sprite_fault(file, "the sprite is damaged: " + fault);
    }
    std::string why;
    SdlPtr<SDL_Surface> surface = decode_png(bytes, why);
    if (!surface) sprite_fault(file, "cannot read the sprite (" + why + ")");
    // The catalogue's size is every instance's box; a picture of another size would draw the
    // instance somewhere its box is not.
    if (surface->w != info.width || surface->h != info.height) {
      throw PlatformError(file.string() + ": the sprite is " + std::to_string(surface->w) + "x" +
                          std::to_string(surface->h) + " but was catalogued as " +
                          std::to_string(info.width) + "x" + std::to_string(info.height) +
                          "; the file changed while the game started");
    }
    // Asked before the push: in the braces below the surface is moved out first, and get() would
    // then give null.
    const bool white = all_white(surface.get());
    pictures.push_back({std::move(surface), white});
  }
  return pictures;
}

// All files are read and checked before the other constructor's body runs, so a bad file throws
// before any texture is made.
SpriteTextures::SpriteTextures(SDL_Renderer* renderer, const SpriteCatalog& sprites,
                               const std::filesystem::path& dir)
    : SpriteTextures(renderer, sprites, dir, read_sprite_pictures(sprites, dir)) {}

SpriteTextures::SpriteTextures(SDL_Renderer* renderer, const SpriteCatalog& sprites,
                               const std::filesystem::path& dir,
                               std::vector<SpritePicture> pictures) {
  // The loop below indexes the pictures by the catalogue's count, so a shorter list would be read
  // past its end.
  if (pictures.size() != sprites.size()) {
    throw PlatformError(dir.string() + ": " + std::to_string(pictures.size()) +
                        " sprite pictures for a catalogue of " + std::to_string(sprites.size()));
  }
  textures_.reserve(sprites.size());
  const bool software = software_renderer(renderer);
  for (std::size_t i = 0; i < sprites.size(); ++i) {
    const SpriteInfo& info = sprites.info(static_cast<SpriteId>(i));
    const std::filesystem::path file = dir / (info.name + ".png");
    SDL_Surface* surface = pictures[i].surface.get();
    // The texture gets its own copy of the pixels; the surfaces are freed with `pictures` when the
    // constructor ends. SDL frees a renderer's textures along with it, so this object has to go
    // before the renderer does.
    SdlPtr<SDL_Texture> texture(SDL_CreateTextureFromSurface(renderer, surface));
    if (!texture) {
      throw PlatformError(file.string() + ": cannot make a texture of the sprite (" +
                          SDL_GetError() + ")");
    }
    // Set outright, so that alpha counts whatever blend mode came over from the surface.
    SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    const bool white = pictures[i].white;
    // The software renderer scales a copy by smoothing it into a scratch picture first, which
    // gives a white sprite's edges alphas that its rounding blender cannot make exact; picked
    // pixel by pixel, they keep the four alphas that it can.
    if (white && software) SDL_SetTextureScaleMode(texture.get(), SDL_ScaleModeNearest);
    textures_.push_back({std::move(texture), info.width, info.height, white});
  }
}

}  // namespace nearsight
