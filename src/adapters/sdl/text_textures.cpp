#include "adapters/sdl/text_textures.hpp"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "adapters/sdl/font_files.hpp"
#include "adapters/sdl/platform_error.hpp"
#include "adapters/sdl/sprite_textures.hpp"
#include "platform/fonts.hpp"

namespace nearsight {

namespace {

std::size_t slot(Font font) { return font == Font::font0 ? 0 : 1; }

int scaled_point_size(Font font, float scale) {
  return std::max(1, static_cast<int>(std::lround(font_point_size(font) * scale)));
}

// SDL's software renderer rounds its blend down, so a glyph's faintest edge pixels, a few
// hundredths opaque, come out a step darker than the background they are drawn over instead of
// the hair brighter they are. Nobody sees them: they are left out.
void drop_faintest(SDL_Surface* surface) {
  const SDL_PixelFormat* format = surface->format;
  if (format->BytesPerPixel != 4 || format->Amask == 0) return;
  constexpr Uint32 kFaintest = 16;  // of 255: from here on the rounding costs nothing
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  for (int y = 0; y < surface->h; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) +
                                          static_cast<std::ptrdiff_t>(y) * surface->pitch);
    for (int x = 0; x < surface->w; ++x) {
      if (((row[x] & format->Amask) >> format->Ashift) < kFaintest) row[x] &= ~format->Amask;
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
}

}  // namespace

TextFaces open_text_faces() {
  TextFaces faces;
  for (const Font font : {Font::font0, Font::font1}) {
    const auto file = find_font_file(font);
    faces[slot(font)].reset(TTF_OpenFont(file.c_str(), font_point_size(font)));
    if (!faces[slot(font)]) {
      throw PlatformError(file.string() + ": cannot open the font for " +
                          std::string(font_name(font)) + " (" + TTF_GetError() +
                          "); reinstall fonts-dejavu-core");
    }
  }
  return faces;
}

TextTextures::TextTextures(SDL_Renderer* renderer) : TextTextures(renderer, open_text_faces()) {}

TextTextures::TextTextures(SDL_Renderer* renderer, TextFaces faces)
    : renderer_(renderer), software_(software_renderer(renderer)), fonts_(std::move(faces)) {}

void TextTextures::set_scale(float scale) {
  if (!std::isfinite(scale) || scale <= 0.0F) return;
  scale = std::min(scale, kLargestScale);
  if (scale == scale_) return;
  for (const Font font : {Font::font0, Font::font1}) {
    // A face that cannot take the size keeps its old one; the texts then draw a little soft.
    TTF_SetFontSize(fonts_[slot(font)].get(), scaled_point_size(font, scale));
  }
  scale_ = scale;
  for (Cache& cache : cache_) cache.clear();
}

const TextTexture& TextTextures::get(std::string_view text, Font font) {
  Cache& cache = cache_[slot(font)];
  auto found = cache.find(text);
  if (found == cache.end()) found = cache.emplace(std::string(text), render(text, font)).first;
  found->second.last_used = frame_;
  return found->second;
}

SdlPtr<SDL_Surface> TextTextures::render_surface(std::string_view text, Font font) {
  const std::string terminated(text);
  return SdlPtr<SDL_Surface>(
      TTF_RenderUTF8_Blended(fonts_[slot(font)].get(), terminated.c_str(), {255, 255, 255, 255}));
}

TextTexture TextTextures::render(std::string_view text, Font font) {
  TextTexture made;
  if (text.empty()) return made;
  const SdlPtr<SDL_Surface> surface = render_surface(text, font);
  if (!surface) return made;
  if (software_) drop_faintest(surface.get());
  made.texture.reset(SDL_CreateTextureFromSurface(renderer_, surface.get()));
  if (!made.texture) return made;
  SDL_SetTextureBlendMode(made.texture.get(), SDL_BLENDMODE_BLEND);
  // Rendered at the window's resolution, a text is copied at its own size or a pixel off it; the
  // software renderer's smoothing of that pixel would bring back the faint alphas just left out.
  if (software_) SDL_SetTextureScaleMode(made.texture.get(), SDL_ScaleModeNearest);
  made.width = static_cast<float>(surface->w) / scale_;
  made.height = static_cast<float>(surface->h) / scale_;
  made.white = all_white(surface.get());
  return made;
}

SDL_Texture* TextTextures::stepped(std::string_view text, Font font) {
  Cache& cache = cache_[slot(font)];
  const auto found = cache.find(text);
  if (found == cache.end() || !found->second.texture) return nullptr;
  TextTexture& entry = found->second;
  if (entry.stepped) return entry.stepped.get();
  const SdlPtr<SDL_Surface> rendered = render_surface(text, font);
  if (!rendered) return nullptr;
  const SdlPtr<SDL_Surface> surface(
      SDL_ConvertSurfaceFormat(rendered.get(), SDL_PIXELFORMAT_ARGB8888, 0));
  if (!surface || SDL_LockSurface(surface.get()) != 0) return nullptr;
  for (int y = 0; y < surface->h; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) +
                                          static_cast<std::ptrdiff_t>(y) * surface->pitch);
    for (int x = 0; x < surface->w; ++x) {
      const Uint32 alpha = row[x] >> 24;
      row[x] = ((alpha + 42) / 85 * 85) << 24 | 0xFFFFFF;
    }
  }
  SDL_UnlockSurface(surface.get());
  entry.stepped.reset(SDL_CreateTextureFromSurface(renderer_, surface.get()));
  if (!entry.stepped) return nullptr;
  SDL_SetTextureBlendMode(entry.stepped.get(), SDL_BLENDMODE_BLEND);
  // Scaled, it is picked pixel by pixel, so that it keeps its steps.
  SDL_SetTextureScaleMode(entry.stepped.get(), SDL_ScaleModeNearest);
  return entry.stepped.get();
}

void TextTextures::end_frame() {
  for (Cache& cache : cache_) {
    std::erase_if(cache, [this](const auto& entry) {
      return frame_ - entry.second.last_used >= kKeepFrames;
    });
  }
  ++frame_;
}

std::size_t TextTextures::cached() const { return cache_[0].size() + cache_[1].size(); }

}  // namespace nearsight
