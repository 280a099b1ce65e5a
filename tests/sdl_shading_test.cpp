// The game's own sprites under the distance shading, drawn by the real canvas: far from the player
// the tinted ones must vanish into the room background, near it they must show.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "adapters/sdl/colours.hpp"
#include "adapters/sdl/screenshot.hpp"
#include "flow/object_type.hpp"
#include "level/level_loader.hpp"
#include "support/surface_pixels.hpp"
#include "visibility/colour_ramp.hpp"

namespace nearsight {
namespace {

// Dummy video, so nothing needs a display; set before any SDL start.
const bool kHeadless = [] {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  return true;
}();

// The ends of the shading ramps: what a wall or a lock is tinted next to the player, what a spike
// is, and what everything is far away.
const Colour kWallNear = wall_ramp().row(1);
const Colour kSpikeNear = spike_ramp().row(1);
const Colour kFar = wall_ramp().row(kLastReadRow);

constexpr Rgb rgb(Colour c) { return {c.r, c.g, c.b}; }
constexpr Rgb kBackground = rgb(kRoomBackground);

bool within_one(Rgb a, Rgb b) {
  return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1;
}
// Different enough for a player to see.
bool stands_out(Rgb a, Rgb b) {
  return std::abs(a.r - b.r) > 8 || std::abs(a.g - b.g) > 8 || std::abs(a.b - b.b) > 8;
}

const std::filesystem::path kSpriteDir = std::filesystem::path(NEARSIGHT_SOURCE_ASSETS) / "sprites";

// The shipped sprite directory, catalogued by the game's own loader; no object needs to be
// registered for its sprite to be listed.
const SpriteCatalog& shipped_sprites() {
  static const SpriteCatalog catalog = load_sprites(kSpriteDir, ObjectRegistry{});
  return catalog;
}

// A frame with one sprite drawn in its middle, so that a margin of background surrounds it.
struct Drawn {
  SdlPtr<SDL_Surface> frame;
  int left = 0, top = 0, width = 0, height = 0;  // the sprite's box in the frame
};
constexpr int kMargin = 8;

Drawn draw_alone(const std::string& name, Colour blend, double opacity) {
  const SpriteCatalog& sprites = shipped_sprites();
  const auto id = sprites.find(name);
  EXPECT_TRUE(id.has_value()) << name << ".png is not in " << kSpriteDir;
  if (!id) return {};
  const SpriteInfo& info = sprites.info(*id);
  const std::vector<SpriteDraw> draws = {{0, *id, kMargin, kMargin, blend, opacity, 1.0, 1.0}};
  Drawn drawn{
      render_frame({info.width + 2 * kMargin, info.height + 2 * kMargin, sprite_calls(draws), {}},
                   sprites, kSpriteDir),
      kMargin, kMargin, info.width, info.height};
  EXPECT_NE(drawn.frame, nullptr);
  return drawn;
}

struct Census {
  int whole_frame_off_background = 0;  // pixels that are not exactly the background
  int standing_out = 0;                // pixels of the box a player sees apart from the background
  int at_blend = 0;                    // pixels of the box showing the blend colour itself
  int other_visible = 0;               // standing out, yet not the blend colour: drawn detail
};

Census take_census(const Drawn& drawn, Colour blend) {
  Census census;
  const Pixels pixels(drawn.frame.get());
  for (int y = 0; y < drawn.frame->h; ++y) {
    for (int x = 0; x < drawn.frame->w; ++x) {
      const Rgb p = pixels.at(x, y);
      census.whole_frame_off_background += p != kBackground;
      const bool in_box = x >= drawn.left && x < drawn.left + drawn.width && y >= drawn.top &&
                          y < drawn.top + drawn.height;
      if (!in_box || !stands_out(p, kBackground)) continue;
      ++census.standing_out;
      if (within_one(p, rgb(blend))) {
        ++census.at_blend;
      } else {
        ++census.other_visible;
      }
    }
  }
  return census;
}

TEST(SpriteShadingTest, TheBackgroundIsTheFarColour) {
  EXPECT_EQ(kRoomBackground, wall_ramp().row(kLastReadRow));
  EXPECT_EQ(kRoomBackground, spike_ramp().row(kLastReadRow));
}

// Tinted with the far colour, every pixel of a wall, a lock, a spike or a block is the background,
// whatever its alpha: the far maze leaves no silhouette. Tinted with the near colour, the sprite is
// plainly there, its body is the near colour itself, and it has drawn detail (bevels, the keyhole,
// the spikes' tips), so that neighbouring blocks read apart.
TEST(SpriteShadingTest, TintedSpritesVanishFarAwayAndShowNearThePlayer) {
  struct Case {
    const char* sprite;
    Colour near;
  };
  const std::vector<Case> cases = {
      {"wall_obj", kWallNear},    {"Locked", kWallNear},       {"spike_obj", kSpikeNear},
      {"movingblock", kWallNear}, {"wall_obj_orb", kWallNear}, {"wall_obj_ant", kWallNear},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sprite);
    const Drawn far = draw_alone(c.sprite, kFar, 1.0);
    ASSERT_NE(far.frame, nullptr);
    EXPECT_EQ(take_census(far, kFar).whole_frame_off_background, 0);

    const Drawn near = draw_alone(c.sprite, c.near, 1.0);
    ASSERT_NE(near.frame, nullptr);
    const Census census = take_census(near, c.near);
    const int area = near.width * near.height;
    EXPECT_GE(census.standing_out, area / 4);
    EXPECT_GE(census.at_blend, area / 16);
    EXPECT_GT(census.other_visible, 0);
  }
}

// Near the player the keyhole is cut through the lock: the room shows in it, with the lock seen
// above and below it. The hole is found in the drawn frame rather than at a fixed place, down the
// middle of the lock's width.
TEST(SpriteShadingTest, TheLocksKeyholeShowsTheBackgroundNearThePlayer) {
  const Drawn near = draw_alone("Locked", kWallNear, 1.0);
  ASSERT_NE(near.frame, nullptr);
  const Pixels pixels(near.frame.get());
  const int column = near.left + near.width / 2;
  std::string seen;  // the column from top to bottom: b background, v the lock, - in between
  for (int y = near.top; y < near.top + near.height; ++y) {
    const Rgb p = pixels.at(column, y);
    const char kind = within_one(p, kBackground) ? 'b' : stands_out(p, kBackground) ? 'v' : '-';
    if (seen.empty() || seen.back() != kind) seen += kind;
  }
  const auto hole = seen.find('b');
  ASSERT_NE(hole, std::string::npos) << seen;
  EXPECT_NE(seen.rfind('v', hole), std::string::npos) << seen;
  EXPECT_NE(seen.find('v', hole), std::string::npos) << seen;
  EXPECT_EQ(seen.find('b', seen.find('v', hole)), std::string::npos) << "one hole: " << seen;
}

// The key is drawn untinted and fades with distance: fully faded it leaves the room untouched,
// fully shown it stands out, in its own warm colour.
TEST(SpriteShadingTest, TheKeyFadesOutCompletelyAndShowsInItsOwnColour) {
  const Drawn hidden = draw_alone("keyObj", kWhite, 0.0);
  ASSERT_NE(hidden.frame, nullptr);
  const Pixels hidden_pixels(hidden.frame.get());
  for (int y = 0; y < hidden.frame->h; ++y) {
    for (int x = 0; x < hidden.frame->w; ++x) {
      ASSERT_EQ(hidden_pixels.at(x, y), kBackground) << x << "," << y;
    }
  }

  const Drawn shown = draw_alone("keyObj", kWhite, 1.0);
  ASSERT_NE(shown.frame, nullptr);
  const Census census = take_census(shown, kWhite);
  EXPECT_GE(census.standing_out, shown.width * shown.height / 8);
  const Pixels pixels(shown.frame.get());
  int warm = 0;
  for (int y = shown.top; y < shown.top + shown.height; ++y) {
    for (int x = shown.left; x < shown.left + shown.width; ++x) {
      const Rgb p = pixels.at(x, y);
      warm += stands_out(p, kBackground) && p.r > p.b + 60;
    }
  }
  EXPECT_GE(warm, census.standing_out / 2);
}

}  // namespace
}  // namespace nearsight
