#include "platform/sdl/sdl_canvas.hpp"

#include <cmath>

#include "platform/sdl/colours.hpp"

namespace nearsight {

namespace {

// Opacity in [0, 1] as SDL's alpha; anything that is not a number draws nothing.
Uint8 alpha_of(double opacity) {
  if (!(opacity > 0.0)) return 0;
  if (opacity >= 1.0) return 255;
  return static_cast<Uint8>(std::lround(opacity * 255.0));
}

// Whether the room covers the whole target, so that no letterbox shows around it: no scale,
// viewport or clip narrows what a fill reaches. A window's logical size shows here as its scale
// and its viewport; a screenshot's surface is the room itself.
bool room_covers_target(SDL_Renderer* renderer) {
  if (SDL_RenderIsClipEnabled(renderer)) return false;
  float scale_x = 0;
  float scale_y = 0;
  SDL_RenderGetScale(renderer, &scale_x, &scale_y);
  if (scale_x != 1.0F || scale_y != 1.0F) return false;
  int width = 0;
  int height = 0;
  if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0) return false;
  SDL_Rect viewport;
  SDL_RenderGetViewport(renderer, &viewport);
  return viewport.x == 0 && viewport.y == 0 && viewport.w == width && viewport.h == height;
}

// The room pixels a rectangle touches, whole or in part.
PixelBox box_of(const SDL_FRect& rect) {
  return {static_cast<int>(std::floor(rect.x)), static_cast<int>(std::floor(rect.y)),
          static_cast<int>(std::ceil(rect.x + rect.w)),
          static_cast<int>(std::ceil(rect.y + rect.h))};
}

// A rectangle far outside the room, whose corners would not fit an int, touches none of it.
bool within_reach(const SDL_FRect& rect) {
  constexpr float kReach = 1.0e9F;
  return std::abs(rect.x) < kReach && std::abs(rect.y) < kReach && rect.w < kReach &&
         rect.h < kReach;
}

// The room's size in room pixels: the logical size a window scales, else the target itself.
void room_size(SDL_Renderer* renderer, int& width, int& height) {
  SDL_RenderGetLogicalSize(renderer, &width, &height);
  if (width > 0 && height > 0) return;
  SDL_Rect viewport;
  SDL_RenderGetViewport(renderer, &viewport);
  width = viewport.w;
  height = viewport.h;
}

}  // namespace

bool SdlCanvas::leave_out(bool white, Colour colour, PixelBox box) {
  if (drawing_ == Drawing::visible && white && colour == kRoomBackground && !drawn_.any(box)) {
    ++counts_.saved;
    return true;
  }
  drawn_.mark(box);
  ++counts_.issued;
  return false;
}

void SdlCanvas::begin_frame(Shown shown) {
  shown_ = shown == Shown::yes;
  counts_ = {};
  if (!shown_) return;
  int width = 0;
  int height = 0;
  room_size(renderer_, width, height);
  drawn_.reset(width, height);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  // On a software renderer every fill of the whole target is a sizeable share of a frame; with no
  // letterbox to paint, one clear in the background colour gives the pixels of clear and fill.
  if (room_covers_target(renderer_)) {
    SDL_SetRenderDrawColor(renderer_, kRoomBackground.r, kRoomBackground.g, kRoomBackground.b, 255);
    SDL_RenderClear(renderer_);
    return;
  }
  SDL_SetRenderDrawColor(renderer_, kLetterbox.r, kLetterbox.g, kLetterbox.b, 255);
  SDL_RenderClear(renderer_);
  // With a logical size the fill covers the room's viewport only, leaving the letterbox.
  SDL_SetRenderDrawColor(renderer_, kRoomBackground.r, kRoomBackground.g, kRoomBackground.b, 255);
  SDL_RenderFillRect(renderer_, nullptr);
}

void SdlCanvas::sprite(const SpriteDraw& draw) {
  if (!shown_) return;
  const SpriteTexture* sprite = sprites_.find(draw.sprite);
  if (sprite == nullptr || !sprite->texture) return;
  const Uint8 alpha = alpha_of(draw.alpha);
  if (alpha == 0) return;
  if (!std::isfinite(draw.xscale) || !std::isfinite(draw.yscale)) return;
  // A negative scale mirrors the sprite about its position, as the scale's sign says.
  SDL_FRect target{static_cast<float>(draw.x), static_cast<float>(draw.y),
                   static_cast<float>(sprite->width * draw.xscale),
                   static_cast<float>(sprite->height * draw.yscale)};
  int flip = SDL_FLIP_NONE;
  if (target.w < 0) {
    target.x += target.w;
    target.w = -target.w;
    flip |= SDL_FLIP_HORIZONTAL;
  }
  if (target.h < 0) {
    target.y += target.h;
    target.h = -target.h;
    flip |= SDL_FLIP_VERTICAL;
  }
  if (!within_reach(target)) return;
  if (leave_out(sprite->white, draw.blend, box_of(target))) return;
  SDL_Texture* texture = sprite->texture.get();
  SDL_SetTextureColorMod(texture, draw.blend.r, draw.blend.g, draw.blend.b);
  SDL_SetTextureAlphaMod(texture, alpha);
  SDL_RenderCopyExF(renderer_, texture, nullptr, &target, 0.0, nullptr,
                    static_cast<SDL_RendererFlip>(flip));
}

void SdlCanvas::text(const TextDraw& draw) {
  if (!shown_) return;
  if (!std::isfinite(draw.x) || !std::isfinite(draw.y)) return;
  const TextTexture& text = texts_.get(draw.text, draw.font);
  if (!text.texture) return;
  const Colour colour = draw.colour.value_or(kDefaultTextColour);
  const SDL_FRect target{static_cast<float>(draw.x), static_cast<float>(draw.y), text.width,
                         text.height};
  if (!within_reach(target)) return;
  if (leave_out(text.white, colour, box_of(target))) return;
  SDL_Texture* texture = text.texture.get();
  SDL_SetTextureColorMod(texture, colour.r, colour.g, colour.b);
  SDL_SetTextureAlphaMod(texture, 255);
  SDL_RenderCopyF(renderer_, texture, nullptr, &target);
}

}  // namespace nearsight
