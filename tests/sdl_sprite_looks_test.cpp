// The sprites read at a glance, drawn by the real canvas as a player sees them nearest: the shaded
// ones in their near colour, the others untinted and opaque, alone on the room's background. A
// spike bristles with points out to its box's sides and corners; a creeper is round, and of
// another hue; a key carries the keyhole its locks show; and nothing is brighter than the avatar.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <queue>
#include <string>
#include <vector>

#include "adapters/sdl/colours.hpp"
#include "adapters/sdl/sdl_session.hpp"
#include "level/level_loader.hpp"
#include "registry/registry.hpp"
#include "support/picture_target.hpp"
#include "visibility/colour_ramp.hpp"

namespace nearsight {
namespace {

const std::filesystem::path kSprites = std::filesystem::path(NEARSIGHT_SOURCE_ASSETS) / "sprites";
constexpr int kMargin = 16;

const SpriteCatalog& catalog() {
  static const SpriteCatalog sprites = load_sprites(kSprites, game_objects());
  return sprites;
}

struct Rgbf {
  double r = 0, g = 0, b = 0;
};

// One sprite as drawn: its box's pixels, and which of them a player tells from the background.
struct Seen {
  int width = 0;
  int height = 0;
  std::vector<Uint32> pixels;  // the box's, row by row
  [[nodiscard]] Uint32 at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y * width + x)];
  }
  [[nodiscard]] static Rgbf rgb(Uint32 p) {
    return {static_cast<double>((p >> 16) & 0xFF), static_cast<double>((p >> 8) & 0xFF),
            static_cast<double>(p & 0xFF)};
  }
  [[nodiscard]] bool background(int x, int y) const {
    return at(x, y) == picture::rgb(kRoomBackground);
  }
  // Different enough from the background for a player to see.
  [[nodiscard]] bool shows(int x, int y) const {
    const Rgbf p = rgb(at(x, y));
    const Rgbf b = rgb(picture::rgb(kRoomBackground));
    return std::max({std::abs(p.r - b.r), std::abs(p.g - b.g), std::abs(p.b - b.b)}) > 8;
  }
};

class SpriteLooks : public ::testing::Test {
 protected:
  void SetUp() override { session_ = std::make_unique<SdlSession>(0); }
  void TearDown() override { session_.reset(); }

  // The sprite drawn alone with a margin of background round it, its box read back.
  static Seen draw(const char* name, Colour blend = kWhite) {
    const auto id = catalog().find(name);
    EXPECT_TRUE(id.has_value()) << name;
    if (!id) return {};
    const SpriteInfo& info = catalog().info(*id);
    picture::Target target({"surface", nullptr}, info.width + 2 * kMargin,
                           info.height + 2 * kMargin, catalog(), kSprites);
    target.draw({SpriteDraw{0, *id, kMargin, kMargin, blend, 1.0, 1.0, 1.0}},
                SdlCanvas::Drawing::everything);
    const std::vector<Uint32> all = target.pixels();
    Seen seen{info.width, info.height, {}};
    for (int y = 0; y < info.height; ++y) {
      for (int x = 0; x < info.width; ++x) {
        seen.pixels.push_back(
            all[static_cast<std::size_t>((y + kMargin) * target.width() + x + kMargin)]);
      }
    }
    return seen;
  }

 private:
  std::unique_ptr<SdlSession> session_;
};

double luminance(const Rgbf& c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }

// The mean colour of what shows of a sprite.
Rgbf mean_shown(const Seen& seen) {
  Rgbf sum;
  int count = 0;
  for (int y = 0; y < seen.height; ++y) {
    for (int x = 0; x < seen.width; ++x) {
      if (!seen.shows(x, y)) continue;
      const Rgbf p = Seen::rgb(seen.at(x, y));
      sum = {sum.r + p.r, sum.g + p.g, sum.b + p.b};
      ++count;
    }
  }
  if (count == 0) return {};
  return {sum.r / count, sum.g / count, sum.b / count};
}

double hue_degrees(const Rgbf& c) {
  const double high = std::max({c.r, c.g, c.b});
  const double low = std::min({c.r, c.g, c.b});
  if (high == low) return 0;
  double hue = 0;
  if (high == c.r) {
    hue = std::fmod((c.g - c.b) / (high - low), 6.0);
  } else if (high == c.g) {
    hue = (c.b - c.r) / (high - low) + 2;
  } else {
    hue = (c.r - c.g) / (high - low) + 4;
  }
  return std::fmod(hue * 60 + 360, 360);
}

// How far from its middle (the mean of what shows) what shows of the sprite reaches, a degree at
// a time round it.
std::vector<double> reach(const Seen& seen) {
  double cx = 0, cy = 0;
  int count = 0;
  for (int y = 0; y < seen.height; ++y) {
    for (int x = 0; x < seen.width; ++x) {
      if (!seen.shows(x, y)) continue;
      cx += x + 0.5;
      cy += y + 0.5;
      ++count;
    }
  }
  if (count > 0) {
    cx /= count;
    cy /= count;
  }
  std::vector<double> out(360, 0.0);
  for (int degree = 0; degree < 360; ++degree) {
    const double angle = degree * std::numbers::pi / 180;
    for (double r = 0; r < seen.width; r += 0.25) {
      const int x = static_cast<int>(std::floor(cx + r * std::cos(angle)));
      const int y = static_cast<int>(std::floor(cy + r * std::sin(angle)));
      if (x < 0 || y < 0 || x >= seen.width || y >= seen.height) break;
      if (seen.shows(x, y)) out[static_cast<std::size_t>(degree)] = r;
    }
  }
  return out;
}

// The points round the outline: reaches longer than every other within 15 degrees either way.
int points(const std::vector<double>& reach) {
  int count = 0;
  for (int d = 0; d < 360; ++d) {
    bool highest = true;
    for (int o = -15; o <= 15 && highest; ++o) {
      if (o == 0) continue;
      const double other = reach[static_cast<std::size_t>((d + o + 360) % 360)];
      highest = o < 0 ? reach[static_cast<std::size_t>(d)] > other
                      : reach[static_cast<std::size_t>(d)] >= other;
    }
    count += highest;
  }
  return count;
}

// The holes in a sprite: pockets of exact background that the sprite closes in all round, each as
// the box round it and the widths of its rows.
struct Hole {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  std::vector<int> row_widths;
};

std::vector<Hole> holes(const Seen& seen) {
  const int w = seen.width, h = seen.height;
  std::vector<int> region(static_cast<std::size_t>(w * h), -1);
  std::vector<Hole> found;
  std::vector<bool> open;  // whether a region reaches the box's edge
  for (int start = 0; start < w * h; ++start) {
    if (region[static_cast<std::size_t>(start)] != -1 || !seen.background(start % w, start / w)) {
      continue;
    }
    const int id = static_cast<int>(found.size());
    found.emplace_back();
    open.push_back(false);
    std::queue<int> queue;
    queue.push(start);
    region[static_cast<std::size_t>(start)] = id;
    while (!queue.empty()) {
      const int at = queue.front();
      queue.pop();
      const int x = at % w, y = at / w;
      Hole& hole = found.back();
      hole.left = std::min(hole.left, x);
      hole.right = std::max(hole.right, x);
      hole.top = std::min(hole.top, y);
      hole.bottom = std::max(hole.bottom, y);
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1) open.back() = true;
      for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        const int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
        const int next = ny * w + nx;
        if (region[static_cast<std::size_t>(next)] != -1 || !seen.background(nx, ny)) continue;
        region[static_cast<std::size_t>(next)] = id;
        queue.push(next);
      }
    }
  }
  std::vector<Hole> closed;
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (open[i]) continue;
    Hole hole = found[i];
    for (int y = hole.top; y <= hole.bottom; ++y) {
      int width = 0;
      for (int x = hole.left; x <= hole.right; ++x) {
        width += region[static_cast<std::size_t>(y * w + x)] == static_cast<int>(i);
      }
      hole.row_widths.push_back(width);
    }
    closed.push_back(hole);
  }
  return closed;
}

TEST_F(SpriteLooks, NothingIsBrighterThanTheAvatar) {
  const Seen avatar = draw("pl");
  const double avatar_mean = luminance(mean_shown(avatar));
  struct Other {
    const char* name;
    Colour blend;
  };
  const Colour wall_near = wall_ramp().row(1);
  for (const Other& other : {Other{"keyObj", kWhite}, Other{"creeper", kWhite},
                             Other{"flag_obj", kWhite}, Other{"spike_obj", spike_ramp().row(1)},
                             Other{"wall_obj", wall_near}, Other{"Locked", wall_near},
                             Other{"movingblock", wall_near}, Other{"wall_obj_orb", wall_near}}) {
    EXPECT_GT(avatar_mean, luminance(mean_shown(draw(other.name, other.blend))) + 20) << other.name;
  }
}

// A spike's blades reach out to its box's sides and corners, eight points round it with deep
// notches between; a creeper is a round blob with no points, in a hue far from the spike's.
TEST_F(SpriteLooks, ASpikeBristlesWithPointsAndACreeperIsNothingLikeIt) {
  const Seen spike = draw("spike_obj", spike_ramp().row(1));
  const std::vector<double> spike_reach = reach(spike);
  EXPECT_EQ(points(spike_reach), 8);
  const double spike_longest = *std::max_element(spike_reach.begin(), spike_reach.end());
  EXPECT_GT(spike_longest, 0.9 * spike.width / 2 * std::numbers::sqrt2) << "into the corners";
  EXPECT_GT(spike_longest / *std::min_element(spike_reach.begin(), spike_reach.end()), 2.0);
  for (const int side : {0, 90, 180, 270}) {
    EXPECT_GT(spike_reach[static_cast<std::size_t>(side)], 0.9 * spike.width / 2) << side;
  }

  const Seen creeper = draw("creeper");
  const std::vector<double> creeper_reach = reach(creeper);
  const double longest = *std::max_element(creeper_reach.begin(), creeper_reach.end());
  const double shortest = *std::min_element(creeper_reach.begin(), creeper_reach.end());
  EXPECT_LT(longest / shortest, 1.5) << "a creeper is round";
  const double apart = std::abs(hue_degrees(mean_shown(creeper)) - hue_degrees(mean_shown(spike)));
  EXPECT_GT(std::min(apart, 360 - apart), 60.0);
}

// The lock shows one keyhole cut through it, the room's dark in it; the key's bow has one too:
// both taller than wide, round at the top over a slot below.
TEST_F(SpriteLooks, AKeyCarriesTheKeyholeOfItsLocks) {
  for (const auto& [name, blend] :
       {std::pair{"Locked", wall_ramp().row(1)}, {"keyObj", kWhite}, {"keyRot", kWhite}}) {
    SCOPED_TRACE(name);
    const std::vector<Hole> found = holes(draw(name, blend));
    ASSERT_EQ(found.size(), 1u);
    const Hole& hole = found.front();
    const int width = hole.right - hole.left + 1;
    const int height = hole.bottom - hole.top + 1;
    EXPECT_GE(height, 5);
    EXPECT_GT(height, width * 1.3);
    // The round top is wider than the neck of the slot below it.
    const auto middle = hole.row_widths.begin() + static_cast<std::ptrdiff_t>(height / 2);
    EXPECT_GT(*std::max_element(hole.row_widths.begin(), middle),
              *std::min_element(middle, hole.row_widths.end()));
  }
}

}  // namespace
}  // namespace nearsight
