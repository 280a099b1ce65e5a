// Draws the game's sprites and writes them as PNG files into the directory given on the command
// line. The shapes are simple and mostly white: the game tints walls, spikes and locks by their
// distance to the player, and white is where that tint shows at full strength.
//
//   nearsight-make-sprites assets/sprites

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

struct Rgba {
  double r = 0, g = 0, b = 0, a = 0;
};

// A shape answers, for a point in sprite pixels, the colour there; alpha 0 is outside it.
using Shape = std::function<Rgba(double x, double y)>;

constexpr int kSamples = 4;  // per axis: edges are smoothed by averaging 16 samples a pixel

struct Sprite {
  std::string name;
  int width;
  int height;
  Shape shape;
};

Rgba grey(double level, double alpha = 1.0) { return {level, level, level, alpha}; }

// Colour of premultiplied samples averaged back to straight alpha.
std::uint32_t pixel(const SDL_PixelFormat* format, const Shape& shape, int px, int py) {
  double r = 0, g = 0, b = 0, a = 0;
  for (int sy = 0; sy < kSamples; ++sy) {
    for (int sx = 0; sx < kSamples; ++sx) {
      const Rgba c = shape(px + (sx + 0.5) / kSamples, py + (sy + 0.5) / kSamples);
      r += c.r * c.a;
      g += c.g * c.a;
      b += c.b * c.a;
      a += c.a;
    }
  }
  const auto channel = [](double v) {
    return static_cast<Uint8>(std::clamp(std::lround(v), 0L, 255L));
  };
  if (a <= 0) return SDL_MapRGBA(format, 0, 0, 0, 0);
  return SDL_MapRGBA(format, channel(r / a), channel(g / a), channel(b / a),
                     channel(a * 255.0 / (kSamples * kSamples)));
}

// The wall: white, with a bevel two pixels wide, a little lighter on the lit top and left edges
// than on the bottom and right, so that the tint still shows the blocks apart.
Rgba wall(double x, double y, double size) {
  const double edge = std::min({x, y, size - x, size - y});
  if (edge >= 2.0) return grey(255);
  const bool lit = std::min(x, y) < std::min(size - x, size - y);
  return grey(lit ? 232 : 205);
}

Rgba avatar(double x, double y) {
  const double cx = 12.0, cy = 12.0, radius = 11.0;
  const double d = std::hypot(x - cx, y - cy);
  if (d > radius) return {};
  // A soft rim and a highlight up and to the left make it read as round.
  const double highlight = std::hypot(x - 9.0, y - 8.5);
  if (highlight < 3.0) return grey(255);
  if (d > radius - 1.5) return {190, 205, 225, 1};
  const double shade = 245 - 30 * (d / radius);
  return {shade, shade + 4, std::min(255.0, shade + 10), 1};
}

Rgba flag(double x, double y) {
  // The pole, then the pennant flying from its top to the right.
  if (x >= 6 && x < 9 && y >= 3 && y < 30) return grey(220);
  if (x >= 3 && x < 12 && y >= 28 && y < 30) return grey(220);
  const double left = 9, top = 4, bottom = 18, tip = 28;
  if (x >= left && y >= top && y <= bottom) {
    const double mid = (top + bottom) / 2;
    const double half = (bottom - top) / 2 * (1 - (x - left) / (tip - left));
    if (std::abs(y - mid) <= half) return grey(255);
  }
  return {};
}

// Eight spikes around a hub: a shape that reads as sharp from every side.
Rgba spikes(double x, double y) {
  const double cx = 16, cy = 16;
  const double dx = x - cx, dy = y - cy;
  const double d = std::hypot(dx, dy);
  if (d < 5.0) return grey(255);
  const double angle = std::atan2(dy, dx);
  const double sector = 2 * std::numbers::pi / 8;
  const double offset = std::abs(std::remainder(angle, sector));  // angle from the nearest point
  const bool diagonal = std::lround(angle / sector) % 2 != 0;
  const double length = diagonal ? 12.5 : 15.5;
  // A spike narrows linearly from its base width at the hub to nothing at its tip.
  const double base = 0.5;
  if (d <= length && offset <= base * (1 - d / length)) return grey(d < length * 0.6 ? 255 : 240);
  return {};
}

Rgba locked(double x, double y) {
  // A keyhole, dark so that it reads under any tint: a round head and a widening slot.
  const double cx = 16, cy = 13;
  if (std::hypot(x - cx, y - cy) < 4.0) return grey(90);
  if (y >= cy && y < 24) {
    const double half = 1.5 + (y - cy) * 0.2;
    if (std::abs(x - cx) <= half) return grey(90);
  }
  return wall(x, y, 32);
}

bool write(const Sprite& sprite, const std::filesystem::path& dir) {
  const std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> surface(
      SDL_CreateRGBSurfaceWithFormat(0, sprite.width, sprite.height, 32, SDL_PIXELFORMAT_RGBA32),
      SDL_FreeSurface);
  if (!surface) {
    std::cerr << "nearsight-make-sprites: " << SDL_GetError() << '\n';
    return false;
  }
  SDL_LockSurface(surface.get());
  for (int y = 0; y < sprite.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) +
                                                 y * surface->pitch);
    for (int x = 0; x < sprite.width; ++x) row[x] = pixel(surface->format, sprite.shape, x, y);
  }
  SDL_UnlockSurface(surface.get());
  const std::filesystem::path file = dir / (sprite.name + ".png");
  if (IMG_SavePNG(surface.get(), file.c_str()) != 0) {
    std::cerr << "nearsight-make-sprites: " << file.string() << ": " << IMG_GetError() << '\n';
    return false;
  }
  std::cout << file.string() << '\n';
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: nearsight-make-sprites DIR\n";
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) {
    std::cerr << "nearsight-make-sprites: " << dir.string() << ": " << error.message() << '\n';
    return 2;
  }
  const std::vector<Sprite> sprites = {
      {"pl", 24, 24, avatar},
      {"wall_obj", 32, 32, [](double x, double y) { return wall(x, y, 32); }},
      {"flag_obj", 32, 32, flag},
      {"spike_obj", 32, 32, spikes},
      {"Locked", 32, 32, locked},
  };
  bool ok = true;
  for (const Sprite& sprite : sprites) ok = write(sprite, dir) && ok;
  return ok ? 0 : 1;
}
