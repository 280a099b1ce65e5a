#include "adapters/sdl/sdl_canvas.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "adapters/sdl/colours.hpp"

namespace nearsight {

namespace {

// Opacity in [0, 1] as SDL's alpha; anything that is not a number draws nothing.
Uint8 alpha_of(double opacity) {
  if (!(opacity > 0.0)) return 0;
  if (opacity >= 1.0) return 255;
  return static_cast<Uint8>(std::lround(opacity * 255.0));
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

// SDL's software renderer places a scaled copy at its position times the scale and gives it its
// size times the scale, each rounded down on its own, so two sprites side by side could leave a
// column of background between them. Given just past a whole window pixel, the position and the
// size land on the window pixels nearest the room's edges, and neighbours meet.
float just_past(float whole) { return whole + (whole < 0 ? -0.5F : 0.5F); }

void snap(SDL_FRect& rect, float scale_x, float scale_y) {
  const float left = std::round(rect.x * scale_x);
  const float right = std::round((rect.x + rect.w) * scale_x);
  const float top = std::round(rect.y * scale_y);
  const float bottom = std::round((rect.y + rect.h) * scale_y);
  rect = {just_past(left) / scale_x, just_past(top) / scale_y, just_past(right - left) / scale_x,
          just_past(bottom - top) / scale_y};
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

// A colour no darker than the background in any channel, and in one at most a few steps brighter:
// over the background, a faint alpha rounds down to a step below it in that channel.
bool dim_over_background(Colour colour) {
  // From here on an alpha of 16 or more, the least a text keeps, rounds to no less than the
  // background.
  constexpr int kSteps = 16;
  const int r = colour.r - kRoomBackground.r;
  const int g = colour.g - kRoomBackground.g;
  const int b = colour.b - kRoomBackground.b;
  return r >= 0 && g >= 0 && b >= 0 && std::min({r, g, b}) < kSteps;
}

bool overlap(const PixelBox& a, const PixelBox& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

SdlCanvas::SdlCanvas(SDL_Renderer* renderer, const SpriteTextures& sprites, TextTextures& texts)
    : renderer_(renderer),
      sprites_(sprites),
      texts_(texts),
      software_(software_renderer(renderer)) {}

bool SdlCanvas::leave_out(bool white, Colour colour, PixelBox box) {
  if (drawing_ == Drawing::visible && white && colour == kRoomBackground && !drawn_.any(box)) {
    ++counts_.saved;
    return true;
  }
  return false;
}

void SdlCanvas::issue(Copy copy) {
  // Whether something drawn before it in this frame lies under it.
  copy.over_earlier = drawn_.any(copy.box);
  drawn_.mark(copy.box);
  copies_.push_back(copy);
  // A frame that starts from the last one's picture is drawn at its end, once it is known which
  // of the last frame's copies stay.
  if (!retaining_) draw(copy);
}

void SdlCanvas::draw(const Copy& copy) {
  ++counts_.issued;
  SDL_SetTextureColorMod(copy.texture, copy.colour.r, copy.colour.g, copy.colour.b);
  SDL_SetTextureAlphaMod(copy.texture, copy.alpha);
  // A plain copy where nothing is mirrored: the software renderer's mirroring copy goes through a
  // scratch picture of its own.
  if (copy.flip == SDL_FLIP_NONE) {
    SDL_RenderCopyF(renderer_, copy.texture, nullptr, &copy.target);
  } else {
    SDL_RenderCopyExF(renderer_, copy.texture, nullptr, &copy.target, 0.0, nullptr,
                      static_cast<SDL_RendererFlip>(copy.flip));
  }
}

void SdlCanvas::draw_retained_frame() {
  // A copy the same as one of the last frame's, which lay over nothing else then, and which lies
  // over nothing drawn before it now, is left as it stands: its pixels are what drawing it over
  // the background gives, and what is drawn after it is drawn over it as it would be.
  std::size_t cursor = 0;  // the frames draw much the same things in the same order
  for (std::size_t i = 0; i < copies_.size(); ++i) {
    if (copies_[i].over_earlier) continue;
    for (std::size_t step = 0; step < last_copies_.size(); ++step) {
      const std::size_t j = (cursor + step) % last_copies_.size();
      if (last_state_[j] == Old::alone && last_copies_[j] == copies_[i]) {
        last_state_[j] = Old::kept;
        copies_[i].kept = true;
        cursor = j + 1;
        ++counts_.kept;
        break;
      }
    }
  }
  // The rest of the last frame goes back to background, in one run of fills; nothing of it lies
  // under what is kept, which lay over nothing else.
  bool painting = false;
  for (std::size_t j = 0; j < last_copies_.size(); ++j) {
    if (last_state_[j] == Old::kept) continue;
    if (!painting) {
      SDL_SetRenderDrawColor(renderer_, kRoomBackground.r, kRoomBackground.g, kRoomBackground.b,
                             255);
      painting = true;
    }
    const PixelBox& old = last_copies_[j].box;
    SDL_FRect rect{static_cast<float>(old.left), static_cast<float>(old.top),
                   static_cast<float>(old.right - old.left),
                   static_cast<float>(old.bottom - old.top)};
    place(rect);
    SDL_RenderFillRectF(renderer_, &rect);
  }
  for (std::size_t i = 0; i < copies_.size(); ++i) {
    if (!copies_[i].kept) draw(copies_[i]);
  }
}

SdlCanvas::TargetState SdlCanvas::target_state() const {
  TargetState state;
  SDL_GetRendererOutputSize(renderer_, &state.width, &state.height);
  SDL_RenderGetLogicalSize(renderer_, &state.logical_width, &state.logical_height);
  state.scale_x = scale_x_;
  state.scale_y = scale_y_;
  // The viewport in window pixels, as SDL keeps it, is what it reports at a scale of 1.
  SDL_RenderSetScale(renderer_, 1.0F, 1.0F);
  SDL_RenderGetViewport(renderer_, &state.viewport);
  SDL_RenderSetScale(renderer_, scale_x_, scale_y_);
  state.clipped = SDL_RenderIsClipEnabled(renderer_) == SDL_TRUE;
  // A window's picture is its surface, which SDL makes anew when the window changes.
  if (software_) {
    if (SDL_Window* window = SDL_RenderGetWindow(renderer_)) {
      const SDL_Surface* surface = SDL_GetWindowSurface(window);
      state.pixels = surface != nullptr ? surface->pixels : nullptr;
    }
  }
  return state;
}

bool SdlCanvas::can_retain() const {
  // The boxes may overlap, and a frame that drew over much of the room is cleared whole.
  std::int64_t area = 0;
  for (const Copy& copy : last_copies_) {
    area += static_cast<std::int64_t>(copy.box.right - copy.box.left) *
            (copy.box.bottom - copy.box.top);
  }
  const int width =
      last_target_.logical_width > 0 ? last_target_.logical_width : last_target_.viewport.w;
  const int height =
      last_target_.logical_height > 0 ? last_target_.logical_height : last_target_.viewport.h;
  return area * 3 <= static_cast<std::int64_t>(width) * height;
}

void SdlCanvas::begin_frame(Shown shown) {
  shown_ = shown == Shown::yes;
  counts_ = {};
  if (!shown_) return;
  int width = 0;
  int height = 0;
  room_size(renderer_, width, height);
  drawn_.reset(width, height);
  SDL_RenderGetScale(renderer_, &scale_x_, &scale_y_);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  const TargetState state = target_state();
  const bool same_target = state == last_target_;
  last_target_ = state;
  copies_.clear();
  // The software renderer's picture stays from one frame to the next: this frame can start from
  // the last one's, which is background and letterbox wherever the last frame drew nothing.
  retaining_ =
      drawing_ == Drawing::visible && !state.clipped && software_ && same_target && can_retain();
  if (retaining_) {
    for (std::size_t i = 0; i < last_copies_.size(); ++i) {
      bool alone = true;
      for (std::size_t j = 0; j < last_copies_.size() && alone; ++j) {
        alone = i == j || !overlap(last_copies_[i].box, last_copies_[j].box);
      }
      last_state_[i] = alone ? Old::alone : Old::standing;
    }
    return;
  }
  last_copies_.clear();
  last_state_.clear();
  if (drawing_ == Drawing::visible && !state.clipped) {
    clear_room_and_bands(state);
    return;
  }
  // With no letterbox to paint, one clear in the background colour gives the pixels of clear and
  // fill.
  if (room_covers_target(renderer_)) {
    SDL_SetRenderDrawColor(renderer_, kRoomBackground.r, kRoomBackground.g, kRoomBackground.b, 255);
    SDL_RenderClear(renderer_);
    return;
  }
  // The letterbox colour over the whole target, then the background over the room, which a fill
  // reaches only within the room's viewport and clip.
  SDL_SetRenderDrawColor(renderer_, kLetterbox.r, kLetterbox.g, kLetterbox.b, 255);
  SDL_RenderClear(renderer_);
  SDL_SetRenderDrawColor(renderer_, kRoomBackground.r, kRoomBackground.g, kRoomBackground.b, 255);
  SDL_RenderFillRect(renderer_, nullptr);
}

void SdlCanvas::end_frame() {
  if (shown_) {
    if (retaining_) draw_retained_frame();
    retaining_ = false;
    std::swap(last_copies_, copies_);
    copies_.clear();
    last_state_.assign(last_copies_.size(), Old::standing);
  }
  texts_.end_frame();
}

void SdlCanvas::clear_room_and_bands(const TargetState& state) {
  // Each pixel is painted once: the background over the whole target in one clear, which costs a
  // renderer far less than a fill, and the letterbox colour over the bands beside the room alone.
  SDL_SetRenderDrawColor(renderer_, kRoomBackground.r, kRoomBackground.g, kRoomBackground.b, 255);
  SDL_RenderClear(renderer_);
  const SDL_Rect& room = state.viewport;
  const int width = state.width;
  const int height = state.height;
  if (room.x > 0 || room.y > 0 || room.x + room.w < width || room.y + room.h < height) {
    SDL_RenderSetScale(renderer_, 1.0F, 1.0F);
    SDL_RenderSetViewport(renderer_, nullptr);
    const SDL_Rect around[] = {
        {0, 0, width, room.y},                                       // above
        {0, room.y + room.h, width, height - room.y - room.h},       // below
        {0, room.y, room.x, room.h},                                 // left
        {room.x + room.w, room.y, width - room.x - room.w, room.h},  // right
    };
    SDL_SetRenderDrawColor(renderer_, kLetterbox.r, kLetterbox.g, kLetterbox.b, 255);
    for (const SDL_Rect& band : around) {
      if (band.w > 0 && band.h > 0) SDL_RenderFillRect(renderer_, &band);
    }
    SDL_RenderSetViewport(renderer_, &room);
    SDL_RenderSetScale(renderer_, scale_x_, scale_y_);
  }
}

void SdlCanvas::draw_calls(std::span<const DrawCall> calls, std::span<const RecordedText> texts) {
  for (const DrawCall& call : calls) {
    if (call.kind == DrawCall::Kind::sprite) {
      sprite(call.sprite);
    } else if (call.text < texts.size()) {
      const RecordedText& kept = texts[call.text];
      text({kept.text, kept.x, kept.y, kept.font, kept.colour});
    }
  }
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
  const PixelBox box = drawn_.clipped(box_of(target));
  if (leave_out(sprite->white, draw.blend, box)) return;
  place(target);
  issue({sprite->texture.get(), target, draw.blend, alpha, flip, box});
}

void SdlCanvas::text(const TextDraw& draw) {
  if (!shown_) return;
  if (!std::isfinite(draw.x) || !std::isfinite(draw.y)) return;
  const TextTexture& text = texts_.get(draw.text, draw.font);
  if (!text.texture) return;
  const Colour colour = draw.colour.value_or(kDefaultTextColour);
  SDL_FRect target{static_cast<float>(draw.x), static_cast<float>(draw.y), text.width, text.height};
  if (!within_reach(target)) return;
  // Copied at its own size in whole window pixels, a text may reach a pixel past its room box.
  PixelBox box = box_of(target);
  ++box.right;
  ++box.bottom;
  box = drawn_.clipped(box);
  if (leave_out(text.white, colour, box)) return;
  place_text(target);
  SDL_Texture* texture = text.texture.get();
  // The software renderer rounds its blend down: a text in the background colour, drawn where it
  // lies over something drawn before it, would leave its smoothed edges over the background beside
  // it a step darker than the background, and so would a dim one, as the pulsing prompts are at
  // their faint end. In the four steps of alpha of the tinted sprites, their edges come out
  // exactly between their colour and the background's.
  if (software_ && dim_over_background(colour)) {
    if (SDL_Texture* stepped = texts_.stepped(draw.text, draw.font)) texture = stepped;
  }
  issue({texture, target, colour, 255, SDL_FLIP_NONE, box});
}

void SdlCanvas::fill(const SDL_FRect& rect, Colour colour, double alpha) {
  if (!shown_) return;
  const Uint8 opacity = alpha_of(alpha);
  if (opacity == 0 || !within_reach(rect) || rect.w <= 0 || rect.h <= 0) return;
  if (!white_) {
    white_.reset(
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, 1));
    if (!white_) return;
    const Uint32 pixel = 0xFFFFFFFF;
    SDL_UpdateTexture(white_.get(), nullptr, &pixel, sizeof pixel);
    SDL_SetTextureBlendMode(white_.get(), SDL_BLENDMODE_BLEND);
  }
  SDL_FRect target = rect;
  const PixelBox box = drawn_.clipped(box_of(target));
  if (leave_out(true, colour, box)) return;
  place(target);
  issue({white_.get(), target, colour, opacity, SDL_FLIP_NONE, box});
}

void SdlCanvas::place(SDL_FRect& target) const {
  if (software_ && (scale_x_ != 1.0F || scale_y_ != 1.0F)) snap(target, scale_x_, scale_y_);
}

void SdlCanvas::place_text(SDL_FRect& target) const {
  if (!software_ || (scale_x_ == 1.0F && scale_y_ == 1.0F)) return;
  // A text is rendered at the window's resolution: copied at its own size in whole window
  // pixels, it is a plain copy, which the software renderer makes far faster than a scaled one.
  const float width = std::round(target.w * scale_x_);
  const float height = std::round(target.h * scale_y_);
  snap(target, scale_x_, scale_y_);
  target.w = just_past(width) / scale_x_;
  target.h = just_past(height) / scale_y_;
}

}  // namespace nearsight
