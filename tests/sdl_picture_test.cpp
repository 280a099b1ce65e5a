// What a player sees, drawn by the real canvas on SDL's software renderer and, where Mesa offers
// it through EGL, on OpenGL; each at the room's size and in the window the game opens on a
// 1920 x 1080 desktop (1728 x 972, the room scaled by 1.215 and letterboxed, smoothly). The frames
// are a made-up one with near and far walls, spikes, locks, keys and texts over and under sprites,
// and runs of real frames of the title, lv7 and lv10 recorded from the core in call order.
//
// Whatever the rules make background (the room where nothing is drawn, and wherever walls,
// spikes, locks and blocks tinted the far colour, or texts in it, are all that is drawn) must be
// the background exactly, and the letterbox exactly its colour. Drawing only what can be seen,
// frame after frame, must give the picture of drawing everything, and draws must land in the order
// they were called.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/sdl/colours.hpp"
#include "adapters/sdl/sdl_session.hpp"
#include "app/game_data.hpp"
#include "level/level_loader.hpp"
#include "registry/registry.hpp"
#include "support/picture_target.hpp"
#include "visibility/colour_ramp.hpp"

namespace nearsight {
namespace {

using picture::DrawCalls;
using picture::TextCall;
using Drawing = SdlCanvas::Drawing;

const std::filesystem::path kAssets = NEARSIGHT_SOURCE_ASSETS;
constexpr int kRoomWidth = 1280;
constexpr int kRoomHeight = 800;

constexpr picture::TargetKind kTargets[] = {
    {"SoftwareAtRoomSize", nullptr},
    {"SoftwareIn1728x972Window", "software", 1728, 972},
    {"OpenGLAtRoomSize", "opengl"},
    {"OpenGLIn1728x972Window", "opengl", 1728, 972},
};

const GameData& shipped() {
  static const GameData loaded = load_game_data();
  return loaded;
}

SpriteId sprite_id(const char* name) {
  const auto id = shipped().sprites.find(name);
  EXPECT_TRUE(id.has_value()) << name;
  return id.value_or(kNoSprite);
}

// The shaded sprites: tinted by distance, the far colour far away.
bool shaded(SpriteId id) {
  static const std::set<SpriteId> names = {sprite_id("wall_obj"),     sprite_id("wall_obj_orb"),
                                           sprite_id("wall_obj_ant"), sprite_id("movingblock"),
                                           sprite_id("spike_obj"),    sprite_id("Locked")};
  return names.contains(id);
}

const Colour kWallNear = wall_ramp().row(1);
const Colour kWallMiddle = wall_ramp().row(128);
const Colour kSpikeNear = spike_ramp().row(1);
constexpr Colour kFar = kFarColour;

SpriteDraw at(const char* sprite, int x, int y, Colour blend = kWhite, double alpha = 1.0) {
  return {0, sprite_id(sprite), x, y, blend, alpha, 1.0, 1.0};
}

// Places where the made-up frame's tests look.
constexpr int kOverlapX = 480;  // a near wall, a far wall half over it drawn after it
constexpr int kOverlapY = 320;
constexpr int kUnderX = 600;  // a text, and a near wall drawn over its middle after it
constexpr int kUnderY = 600;
constexpr int kOverX = 800;  // a near wall, and a text drawn over it after it
constexpr int kOverY = 600;

constexpr int kAloneX = 1100;  // a near wall with nothing else over it
constexpr int kAloneY = 200;

// Everything the shading makes, near and far, side by side and overlapping, at whole and odd
// positions and over the room's edges, and texts over and under sprites.
DrawCalls made_up_frame() {
  DrawCalls calls;
  const auto add = [&](const picture::DrawCall& call) { calls.push_back(call); };
  // A run of walls, far ones either side of a near one, touching it.
  for (int i = 0; i < 5; ++i) add(at("wall_obj", 256 + 32 * i, 320, i == 2 ? kWallNear : kFar));
  // A far wall half over a near one, drawn after it: it must be drawn.
  add(at("wall_obj", kOverlapX, kOverlapY, kWallNear));
  add(at("wall_obj", kOverlapX + 16, kOverlapY + 16, kFar));
  // Spikes, locks, a block and orbiting walls, far, near and between.
  const char* shaded_names[] = {"spike_obj", "Locked", "movingblock", "wall_obj_orb",
                                "wall_obj_ant"};
  for (int i = 0; i < 5; ++i) {
    const Colour near = i == 0 ? kSpikeNear : kWallNear;
    add(at(shaded_names[i], 256 + 40 * i, 420, kFar));
    add(at(shaded_names[i], 256 + 40 * i, 460, near));
    add(at(shaded_names[i], 256 + 40 * i, 500, i == 0 ? spike_ramp().row(200) : kWallMiddle));
  }
  // An orbiting wall at an odd place, far walls round it over its edges.
  add(at("wall_obj_orb", 701, 333, kWallNear));
  for (const auto& [x, y] : {std::pair{672, 320}, {704, 320}, {736, 352}, {704, 352}}) {
    add(at("wall_obj", x, y, kFar));
  }
  // The untinted ones: keys shown and fading, a creeper, the avatar, a flag.
  add(at("keyObj", 800, 420));
  add(at("keyObj", 840, 420, kWhite, 0.5));
  add(at("keyRot", 880, 420, kWhite, 0.0));
  add(at("creeper", 920, 420, kWhite, 0.6));
  add(at("pl", 960, 424));
  add(at("flag_obj", 1000, 420));
  // A near wall on its own.
  add(at("wall_obj", kAloneX, kAloneY, kWallNear));
  // Far walls over the room's edges, and a near one.
  add(at("wall_obj", kRoomWidth - 10, kRoomHeight - 10, kFar));
  add(at("wall_obj", -10, 100, kWallNear));
  add(at("spike_obj", 600, -12, kFar));
  // Texts: one over walls near and far, one in the far colour over plain background, one in the
  // far colour over a near wall, one under a wall, one over a wall.
  add(TextCall{"Over the walls", 250.5, 318.25, Font::font0, std::nullopt});
  add(TextCall{"Far, alone", 400, 560, Font::font1, kFar});
  add(TextCall{"Far on a block", 330, 462, Font::font0, kFar});
  add(TextCall{"MMMMMM", static_cast<double>(kUnderX) - 20, static_cast<double>(kUnderY),
               Font::font1, std::nullopt});
  add(at("wall_obj", kUnderX, kUnderY, kWallNear));
  add(at("wall_obj", kOverX, kOverY, kWallNear));
  add(TextCall{"MMMMMM", static_cast<double>(kOverX) - 20, static_cast<double>(kOverY), Font::font1,
               std::nullopt});
  return calls;
}

// The next frame: a key has come to lie under the wall on its own, drawn before it, which is
// drawn as it was.
DrawCalls key_under_the_wall_alone() {
  DrawCalls calls = made_up_frame();
  calls.insert(calls.begin(), at("keyObj", kAloneX + 10, kAloneY + 6));
  return calls;
}

// A run of frames of a shipped room as the core draws them: by its solution, or by itself.
std::vector<DrawCalls> real_frames(const char* room, const char* solution, std::int64_t first,
                                   std::int64_t count) {
  const std::filesystem::path script = std::filesystem::path(NEARSIGHT_TEST_SOLUTIONS) /
                                       (std::string(solution ? solution : "") + ".txt");
  try {
    return picture::record_frames(shipped().rooms, shipped().sprites, room,
                                  solution != nullptr ? &script : nullptr, first, count)
        .frames;
  } catch (const std::exception& error) {
    ADD_FAILURE() << error.what();
    return {};
  }
}

struct FrameRun {
  std::string name;
  std::vector<DrawCalls> frames;
};

// The made-up frame, the title's demo with its prompt, lv7's locks with a key among them, lv10's
// spikes round a key; the made-up frame again between them, so that each run starts from another
// picture.
const std::vector<FrameRun>& runs() {
  static const std::vector<FrameRun> all = [] {
    std::vector<FrameRun> made{{"made-up frame", {made_up_frame(), key_under_the_wall_alone()}},
                               {"title", real_frames("title", nullptr, 115, 10)},
                               {"lv7", real_frames("lv7", "lv7", 721, 10)},
                               {"made-up frame again", {made_up_frame()}},
                               {"lv10", real_frames("lv10", "lv10", 507, 10)}};
    return made;
  }();
  return all;
}

bool wants_opengl(const picture::TargetKind& kind) {
  return kind.driver != nullptr && std::string_view(kind.driver) == "opengl";
}

// Mesa's drivers keep allocations for the process's life and are unloaded before LeakSanitizer
// looks, so that it reports them as leaks it cannot even name; OpenGL is tested in the plain build.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLeakChecked = true;
#else
constexpr bool kLeakChecked = false;
#endif

class Picture : public ::testing::TestWithParam<picture::TargetKind> {
 protected:
  // A software window needs no display and no OpenGL: SDL's dummy video driver gives it a
  // picture in memory. OpenGL is first tried through Mesa's EGL on the offscreen driver.
  void SetUp() override {
    const char* was = std::getenv("SDL_VIDEODRIVER");
    old_driver_ = was != nullptr ? was : "";
    setenv("SDL_VIDEODRIVER", wants_opengl(GetParam()) ? "offscreen" : "dummy", 1);
    if (wants_opengl(GetParam()) && kLeakChecked) return;
    session_ = std::make_unique<SdlSession>(SDL_INIT_VIDEO);
  }
  void TearDown() override {
    session_.reset();
    setenv("SDL_VIDEODRIVER", old_driver_.c_str(), 1);
  }

  // A target of the kind under test, or none where this machine has no such renderer: then the
  // test is skipped, saying why. The software renderer is always there; OpenGL is tried through
  // Mesa's EGL with no display, then on the X display there is (an Xvfb, as under xvfb-run).
  std::unique_ptr<picture::Target> make_target() {
    const bool opengl = wants_opengl(GetParam());
    if (opengl && kLeakChecked) {
      skip_reason_ =
          "OpenGL is not tested under LeakSanitizer: Mesa's drivers keep allocations "
          "for the process's life and are unloaded before it can name them; the "
          "plain build tests it";
      return nullptr;
    }
    std::string why;
    for (const char* video : {"offscreen", "x11"}) {
      if (std::string_view(video) == "x11") {
        if (!opengl || std::getenv("DISPLAY") == nullptr) break;
        session_.reset();
        setenv("SDL_VIDEODRIVER", video, 1);
        try {
          session_ = std::make_unique<SdlSession>(SDL_INIT_VIDEO);
        } catch (const std::exception& error) {
          why += std::string("; no X display: ") + error.what();
          break;
        }
      }
      try {
        return std::make_unique<picture::Target>(GetParam(), kRoomWidth, kRoomHeight,
                                                 shipped().sprites, kAssets / "sprites");
      } catch (const std::exception& error) {
        if (!opengl) {
          ADD_FAILURE() << error.what();
          return nullptr;
        }
        why += std::string(why.empty() ? "" : "; ") + video + ": " + error.what();
      }
    }
    skip_reason_ = "no OpenGL here, neither through Mesa's EGL nor on an X display (" + why +
                   "); install libegl-mesa0 and libgl1-mesa-dri, or run under xvfb-run";
    return nullptr;
  }

  std::string skip_reason_;

 private:
  std::string old_driver_;
  std::unique_ptr<SdlSession> session_;
};

// The window pixels of room box [left, right) x [top, bottom), within the room.
SDL_Rect window_box(const picture::Target& target, float left, float top, float right,
                    float bottom) {
  const SDL_Rect room = target.room();
  const float scale = target.scale();
  const int x0 = std::max(room.x, room.x + static_cast<int>(std::floor(left * scale)));
  const int y0 = std::max(room.y, room.y + static_cast<int>(std::floor(top * scale)));
  const int x1 = std::min(room.x + room.w, room.x + static_cast<int>(std::ceil(right * scale)));
  const int y1 = std::min(room.y + room.h, room.y + static_cast<int>(std::ceil(bottom * scale)));
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Which pixels of the target the rules leave background: in the room, outside every draw that is
// neither a shaded sprite in the far colour nor a text in it. 1 background, 0 not, 2 letterbox.
std::vector<char> rule_background(picture::Target& target, const DrawCalls& calls) {
  const int width = target.width();
  std::vector<char> mask(
      static_cast<std::size_t>(width) * static_cast<std::size_t>(target.height()), 2);
  const SDL_Rect room = target.room();
  const auto fill = [&](const SDL_Rect& box, char value) {
    for (int y = box.y; y < box.y + box.h; ++y) {
      for (int x = box.x; x < box.x + box.w; ++x) {
        mask[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
             static_cast<std::size_t>(x)] = value;
      }
    }
  };
  fill(room, 1);
  for (const picture::DrawCall& call : calls) {
    if (const auto* draw = std::get_if<SpriteDraw>(&call)) {
      if (!(draw->alpha > 0.0) || (shaded(draw->sprite) && draw->blend == kFar)) continue;
      const SpriteTexture* sprite = target.sprites().find(draw->sprite);
      if (sprite == nullptr) continue;
      const double w = sprite->width * draw->xscale;
      const double h = sprite->height * draw->yscale;
      const double left = std::min<double>(draw->x, draw->x + w);
      const double top = std::min<double>(draw->y, draw->y + h);
      fill(
          window_box(target, static_cast<float>(left), static_cast<float>(top),
                     static_cast<float>(left + std::abs(w)), static_cast<float>(top + std::abs(h))),
          0);
    } else {
      const auto& text = std::get<TextCall>(call);
      if (text.colour == kFar) continue;
      const TextTexture& made = target.texts().get(text.text, text.font);
      fill(window_box(target, static_cast<float>(text.x), static_cast<float>(text.y),
                      static_cast<float>(text.x) + made.width,
                      static_cast<float>(text.y) + made.height),
           0);
    }
  }
  return mask;
}

TEST_P(Picture, WhatTheRulesMakeBackgroundIsExactlyTheBackground) {
  const auto target = make_target();
  if (!skip_reason_.empty()) GTEST_SKIP() << skip_reason_;
  ASSERT_NE(target, nullptr);
  const Uint32 background = picture::rgb(kRoomBackground);
  const Uint32 letterbox = picture::rgb(kLetterbox);
  std::int64_t checked = 0;
  for (const FrameRun& run : runs()) {
    for (std::size_t i = 0; i < run.frames.size(); ++i) {
      target->draw(run.frames[i], Drawing::visible);
      const std::vector<Uint32> pixels = target->pixels();
      const std::vector<char> mask = rule_background(*target, run.frames[i]);
      std::int64_t wrong_background = 0;
      std::int64_t wrong_letterbox = 0;
      std::size_t first_wrong = pixels.size();
      for (std::size_t p = 0; p < pixels.size(); ++p) {
        if (mask[p] == 1) {
          ++checked;
          if (pixels[p] != background) {
            ++wrong_background;
            first_wrong = std::min(first_wrong, p);
          }
        }
        if (mask[p] == 2) wrong_letterbox += pixels[p] != letterbox;
      }
      const auto x = static_cast<int>(first_wrong % static_cast<std::size_t>(target->width()));
      const auto y = static_cast<int>(first_wrong / static_cast<std::size_t>(target->width()));
      EXPECT_EQ(wrong_background, 0)
          << run.name << " frame " << i << ": first at (" << x << ", " << y << ")";
      EXPECT_EQ(wrong_letterbox, 0) << run.name << " frame " << i;
    }
  }
  // Most of every room is background; the test looked at it.
  EXPECT_GT(checked, static_cast<std::int64_t>(kRoomWidth) * kRoomHeight);
}

TEST_P(Picture, DrawingWhatCanBeSeenGivesThePictureOfDrawingEverything) {
  const auto seen = make_target();
  if (!skip_reason_.empty()) GTEST_SKIP() << skip_reason_;
  ASSERT_NE(seen, nullptr);
  const auto everything = make_target();
  ASSERT_NE(everything, nullptr);
  int saved = 0;
  int kept = 0;
  for (const FrameRun& run : runs()) {
    for (std::size_t i = 0; i < run.frames.size(); ++i) {
      const SdlCanvas::Counts all = everything->draw(run.frames[i], Drawing::everything);
      const SdlCanvas::Counts counts = seen->draw(run.frames[i], Drawing::visible);
      EXPECT_EQ(picture::differing_pixels(everything->pixels(), seen->pixels()), 0)
          << run.name << " frame " << i;
      EXPECT_EQ(counts.issued + counts.saved + counts.kept, all.issued)
          << run.name << " frame " << i;
      saved += counts.saved;
      kept += counts.kept;
    }
  }
  // Far walls, spikes and locks make up most of every room's draws.
  EXPECT_GT(saved, 1000);
  // Where the picture stays from frame to frame, what is drawn as it was is left as it stands.
  if (GetParam().driver == nullptr || std::string_view(GetParam().driver) == "software") {
    EXPECT_GT(kept, 50);
  } else {
    EXPECT_EQ(kept, 0);
  }
}

// The colour of the pixel at the middle of room pixel (x, y).
Uint32 pixel_at(picture::Target& target, const std::vector<Uint32>& pixels, double x, double y) {
  const SDL_Rect room = target.room();
  const int wx = room.x + static_cast<int>(std::floor((x + 0.5) * target.scale()));
  const int wy = room.y + static_cast<int>(std::floor((y + 0.5) * target.scale()));
  return pixels[static_cast<std::size_t>(wy) * static_cast<std::size_t>(target.width()) +
                static_cast<std::size_t>(wx)];
}

// How many window pixels inside the body of a wall at (x, y) are nearly white: a white text's
// glyphs showing on it.
int white_on_wall(picture::Target& target, const std::vector<Uint32>& pixels, int x, int y) {
  int white = 0;
  for (int ry = y + 4; ry < y + 28; ++ry) {
    for (int rx = x + 4; rx < x + 28; ++rx) {
      const Uint32 p = pixel_at(target, pixels, rx, ry);
      white += ((p >> 16) & 0xFF) > 220 && ((p >> 8) & 0xFF) > 220 && (p & 0xFF) > 220;
    }
  }
  return white;
}

TEST_P(Picture, DrawsLandInTheOrderTheyWereCalled) {
  const auto target = make_target();
  if (!skip_reason_.empty()) GTEST_SKIP() << skip_reason_;
  ASSERT_NE(target, nullptr);
  for (const Drawing drawing : {Drawing::visible, Drawing::everything}) {
    SCOPED_TRACE(drawing == Drawing::visible ? "drawing what can be seen" : "drawing everything");
    target->draw(made_up_frame(), drawing);
    const std::vector<Uint32> pixels = target->pixels();
    // A text drawn before a wall is hidden by the wall's body; one drawn after shows on it.
    EXPECT_EQ(white_on_wall(*target, pixels, kUnderX, kUnderY), 0);
    EXPECT_GT(white_on_wall(*target, pixels, kOverX, kOverY), 20);
    // A far wall drawn over a near one is drawn: where its body covers the near wall's, the far
    // colour shows; beside it, the near wall's own.
    EXPECT_EQ(pixel_at(*target, pixels, kOverlapX + 24, kOverlapY + 24 + 6), picture::rgb(kFar));
    EXPECT_EQ(pixel_at(*target, pixels, kOverlapX + 8, kOverlapY + 8), picture::rgb(kWallNear));
  }
}

// A run of walls side by side, and a column of them, reads as one block at any scale: no line of
// background shows where two meet.
TEST_P(Picture, NeighboursMeetWithNoGapBetweenThem) {
  const auto target = make_target();
  if (!skip_reason_.empty()) GTEST_SKIP() << skip_reason_;
  ASSERT_NE(target, nullptr);
  DrawCalls calls;
  constexpr int kLeft = 97;
  constexpr int kTop = 131;
  constexpr int kCount = 18;
  for (int i = 0; i < kCount; ++i) {
    calls.emplace_back(at("wall_obj", kLeft + 32 * i, kTop, kWallNear));
    calls.emplace_back(at("wall_obj", kLeft, kTop + 32 * (i + 1), kWallNear));
  }
  target->draw(calls, Drawing::visible);
  const std::vector<Uint32> pixels = target->pixels();
  const Uint32 background = picture::rgb(kRoomBackground);
  int gaps = 0;
  // Every window pixel along the middle of the row and of the column.
  for (double along = 0; along < 32.0 * kCount - 0.5; along += 1.0 / target->scale()) {
    gaps += pixel_at(*target, pixels, kLeft + along, kTop + 16) == background;
    gaps += pixel_at(*target, pixels, kLeft + 16, kTop + 32 + along) == background;
  }
  EXPECT_EQ(gaps, 0);
}

std::string target_name(const ::testing::TestParamInfo<picture::TargetKind>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Targets, Picture, ::testing::ValuesIn(kTargets), target_name);

}  // namespace
}  // namespace nearsight
