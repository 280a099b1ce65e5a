#pragma once
// Reading back what SDL drew: a surface's pixels as RGB, for the tests of the real platform.

#include <SDL.h>

#include <ostream>

#include "adapters/sdl/sdl_handles.hpp"

namespace nearsight {

struct Rgb {
  int r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline void PrintTo(const Rgb& c, std::ostream* os) {
  *os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// A surface's pixels as RGB, converted once so that reading many of them stays cheap.
class Pixels {
 public:
  explicit Pixels(SDL_Surface* surface)
      : rgba_(SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0)) {}
  [[nodiscard]] Rgb at(int x, int y) const {
    const auto* p = static_cast<const Uint8*>(rgba_->pixels) + y * rgba_->pitch + x * 4;
    return {p[0], p[1], p[2]};
  }
  [[nodiscard]] int count(int top, int bottom, Rgb colour) const {
    int n = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = 0; x < rgba_->w; ++x) n += at(x, y) == colour;
    }
    return n;
  }

 private:
  SdlPtr<SDL_Surface> rgba_;
};

}  // namespace nearsight
