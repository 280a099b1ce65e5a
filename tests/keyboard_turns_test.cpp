// Turning into an opening by keys: what the turn help does to one frame's stick, and how often a
// player holding keys for human-like lengths misses the turns of lv1, with it and without it.
//
// The second is a measurement as well as a test: run it alone to see the figures,
//   build/tests/nearsight_tests --gtest_filter='KeyTurns.*'

#include "app/keyboard_turns.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/asset_paths.hpp"
#include "flow/player.hpp"
#include "level/level_loader.hpp"
#include "registry/registry.hpp"
#include "support/test_rooms.hpp"

namespace nearsight::testing {
namespace {

KeyboardKeys keys_of(const std::string& held) {
  KeyboardKeys k;
  for (const char c : held) {
    if (c == 'L') k.left = true;
    if (c == 'R') k.right = true;
    if (c == 'U') k.up = true;
    if (c == 'D') k.down = true;
  }
  return k;
}

// A wall whose top edge is at y = 100, with an opening two cells wide from x = 224 to 288, in a
// room of the test catalogue (a player of 20 pixels, which fits the opening from x = 224 to 268).
RoomLayout wall_with_holes(std::initializer_list<int> holes) {
  RoomBuilder room("lv", 640, 480);
  for (int x = 0; x < 640; x += kWallSize) {
    if (std::find(holes.begin(), holes.end(), x) == holes.end()) room.place("wall_obj", x, 100);
  }
  room.place("pl", 0, 0);
  return room.build();
}

constexpr int kLaneY = 100 - kPlayerSize;  // flush above the wall

TEST(KeyTurns, AKeyPressedAgainstTheWallStepsTowardTheOpeningAtTheKeysPace) {
  TestGame game({wall_with_holes({224, 256}), RoomBuilder("end").build()});
  game.start();
  struct Case {
    const char* what;
    int x;             // the avatar's left edge on the lane
    const char* held;  // the keys held
    double lh;         // the keys' stick this frame
    double ly;
    double lh_after;
  };
  const auto pixels = [](int n) { return (n + 0.2) / Player::kSpeed; };
  const Case cases[] = {
      {"over the opening the way is open: nothing to help", 240, "D", 0, 0.27, 0},
      {"just past it: back by the keys' pace", 280, "D", 0, 0.27, -pixels(3)},
      {"just past it at full pace: back by the pixels it needs", 274, "D", 0, 1.0, -pixels(6)},
      {"just short of it: on toward it", 214, "D", 0, 0.54, pixels(6)},
      {"as far past it as the help reaches", 268 + kTurnReach, "D", 0, 1.0, -1.0},
      {"too far past it", 268 + kTurnReach + 1, "D", 0, 1.0, 0},
      {"a diagonal slides by itself", 280, "DL", -0.18, 0.18, -0.18},
      {"along the wall the way is open", 280, "L", -0.27, 0, -0.27},
      {"up, away from the wall, is open", 280, "U", 0, -0.27, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Box player{c.x, kLaneY, kPlayerSize, kPlayerSize};
    const PadState pad{c.lh, c.ly, false, false};
    const PadState after = turn_into_openings(game.room(), player, keys_of(c.held), pad);
    EXPECT_DOUBLE_EQ(after.ly, pad.ly) << "the pressed axis keeps its value";
    EXPECT_NEAR(after.lh, c.lh_after, 1e-12);
    // Whatever it asks, the game moves the avatar by its own rule: never into the wall.
    EXPECT_LE(std::abs(stick_displacement(after.lh, Player::kSpeed)), 11);
  }
}

// Between two openings as near either way, the help goes the way the avatar was moving.
TEST(KeyTurns, ATieGoesTheWayTheAvatarWasMoving) {
  // Holes of one cell at 192..224 and 256..288: from x = 230 a box of 20 fits 26 pixels to the
  // left (at 204) and 26 to the right (at 256).
  TestGame game({wall_with_holes({192, 256}), RoomBuilder("end").build()});
  game.start();
  const Box at{230, kLaneY, kPlayerSize, kPlayerSize};
  for (const int moving : {-1, 1}) {
    SCOPED_TRACE(moving);
    const PadState after =
        turn_into_openings(game.room(), at, keys_of("D"), {0.0, 1.0, false, false}, moving);
    ASSERT_NE(after.lh, 0.0);
    EXPECT_EQ(after.lh > 0 ? 1 : -1, moving);
  }
}

// --- the turns of lv1, played by keys held for human-like lengths

// One turn: the avatar starts at rest at (x, y) in the middle of a corridor two cells wide,
// holds `forward`, lets go and presses `turn` to go into the opening that spans `lo` to `hi`
// along the corridor; it has gone in once it stands within that span, `kInto` pixels the way of
// the turn. Every opening of lv1 that a corridor passes by, with three cells of corridor before
// and after it, from either side.
struct Turn {
  int x;
  int y;
  char forward;
  char turn;
  int lo;
  int hi;
};
constexpr Turn kTurns[] = {
    {228, 52, 'R', 'D', 320, 384},    {452, 52, 'L', 'D', 320, 384},
    {708, 52, 'R', 'D', 800, 864},    {932, 52, 'L', 'D', 800, 864},
    {228, 436, 'R', 'U', 320, 384},   {452, 436, 'L', 'U', 320, 384},
    {804, 436, 'R', 'D', 896, 960},   {1028, 436, 'L', 'D', 896, 960},
    {996, 436, 'R', 'U', 1088, 1152}, {1220, 436, 'L', 'U', 1088, 1152},
    {52, 228, 'D', 'R', 320, 384},    {52, 452, 'U', 'R', 320, 384},
    {340, 132, 'D', 'R', 224, 288},   {340, 356, 'U', 'R', 224, 288},
    {628, 132, 'D', 'L', 224, 288},   {628, 356, 'U', 'L', 224, 288},
    {628, 324, 'D', 'R', 416, 480},   {628, 548, 'U', 'R', 416, 480},
    {916, 516, 'D', 'R', 608, 672},   {916, 740, 'U', 'R', 608, 672},
};
constexpr int kInto = 40;

constexpr double kFrameMs = 1000.0 / kFrameRate;

// A key's press and release, in milliseconds from the start.
struct Hold {
  char key;
  double down;
  double up;
};

// The keys a frame sees: each key held at its latch, or pressed since the last one (a tap
// between two frames counts for one frame, as the game's pads latch it).
KeyboardKeys keys_at(const std::vector<Hold>& holds, int frame) {
  const double now = frame * kFrameMs;
  const double before = (frame - 1) * kFrameMs;
  KeyboardKeys keys;
  for (const Hold& hold : holds) {
    const bool held = hold.down <= now && hold.up > now;
    const bool tapped = hold.down > before && hold.down <= now;
    if (!held && !tapped) continue;
    if (hold.key == 'L') keys.left = true;
    if (hold.key == 'R') keys.right = true;
    if (hold.key == 'U') keys.up = true;
    if (hold.key == 'D') keys.down = true;
  }
  return keys;
}

struct Shipped {
  RoomSequence rooms = load_levels(assets_dir() / "levels", game_objects());
  SpriteCatalog sprites = load_sprites(assets_dir() / "sprites", game_objects());
};

// Plays the key holds from rest at the turn's start, in lv1; returns whether the avatar went into
// the opening.
bool plays_into_opening(const Shipped& shipped, const Turn& turn, const std::vector<Hold>& holds,
                        bool help) {
  RoomLayout lv1;
  for (const RoomLayout& room : shipped.rooms) {
    if (room.name == "lv1") lv1 = room;
  }
  for (PlacedInstance& inst : lv1.instances) {
    if (inst.type->name == "pl") {
      inst.x = turn.x;
      inst.y = turn.y;
    }
  }
  TestGame game({lv1, RoomBuilder("end", lv1.width, lv1.height).build()}, shipped.sprites);
  game.start();
  const auto* player = game.find<Player>("pl");
  const bool across = turn.turn == 'D' || turn.turn == 'U';
  const int start = across ? player->y : player->x;
  const int toward = turn.turn == 'D' || turn.turn == 'R' ? 1 : -1;
  double last = 0;
  for (const Hold& hold : holds) last = std::max(last, hold.up);
  const int frames = static_cast<int>(last / kFrameMs) + 20;
  KeyboardStick stick;
  for (int frame = 1; frame <= frames; ++frame) {
    const KeyboardKeys keys = keys_at(holds, frame);
    stick = ease_keyboard(keys, stick);
    PadState pad{stick.lh, stick.ly, false, false};
    const bool vertical = keys.up != keys.down;
    if (help) {
      pad = turn_into_openings(game.room(), player->box(), keys, pad,
                               sign(vertical ? player->x_sp : player->y_sp));
    }
    game.frame(pad);
    player = game.find<Player>("pl");
    if (game.last_request().type != RoomRequest::Type::none) return false;
  }
  const int now = across ? player->y : player->x;
  const int along = across ? player->x : player->y;
  const int size = across ? player->box().w : player->box().h;
  return (now - start) * toward >= kInto && along >= turn.lo && along + size <= turn.hi;
}

// The frames at which letting go of the forward key (and pressing the turn key at once) takes
// the turn, the keys held as a player holds them: an opening's window.
std::vector<int> window_frames(const Shipped& shipped, const Turn& turn, bool help) {
  std::vector<int> frames;
  for (int frame = 1; frame <= 150; ++frame) {
    const double at = frame * kFrameMs - 1;
    const std::vector<Hold> holds = {{turn.forward, 1, at}, {turn.turn, at, at + 300}};
    if (plays_into_opening(shipped, turn, holds, help)) frames.push_back(frame);
  }
  return frames;
}

TEST(KeyTurns, SingleKeyTurnsInLv1MissFarLessOftenWithTheHelp) {
  const Shipped shipped;
  // A player aims at the middle of the opening as the plain game lets it in, and lets go of the
  // forward key off by a human error (normal, 50 ms either way), presses the turn key after a
  // gap (0 to 50 ms) and holds it 150 to 400 ms. The same presses are played with the help and
  // without it.
  constexpr int kTrials = 60;
  std::mt19937 random(20261224);
  std::normal_distribution<double> error(0.0, 50.0);
  std::uniform_real_distribution<double> gap(0.0, 50.0);
  std::uniform_real_distribution<double> hold(150.0, 400.0);
  int trials = 0;
  int missed_without = 0, late_without = 0;
  int missed_with = 0, late_with = 0;
  double window_without = 0, window_with = 0;
  for (const Turn& turn : kTurns) {
    SCOPED_TRACE(std::to_string(turn.x) + ", " + std::to_string(turn.y) + " " + turn.forward +
                 " then " + turn.turn);
    const std::vector<int> plain = window_frames(shipped, turn, false);
    const std::vector<int> helped = window_frames(shipped, turn, true);
    ASSERT_FALSE(plain.empty()) << "the turn can be taken at all";
    // One opening: the frames are one run.
    EXPECT_EQ(plain.back() - plain.front() + 1, static_cast<int>(plain.size()));
    EXPECT_LE(helped.front(), plain.front());
    EXPECT_GE(helped.back(), plain.back());
    window_without += static_cast<double>(plain.size()) * kFrameMs;
    window_with += static_cast<double>(helped.size()) * kFrameMs;
    const double aim = (plain.front() + plain.back()) / 2.0 * kFrameMs - kFrameMs / 2;
    for (int trial = 0; trial < kTrials; ++trial) {
      const double up = std::max(20.0, aim + error(random));
      const double down = up + gap(random);
      const std::vector<Hold> holds = {{turn.forward, 1, up},
                                       {turn.turn, down, down + hold(random)}};
      ++trials;
      const bool late = up > aim;
      if (!plays_into_opening(shipped, turn, holds, false)) {
        ++missed_without;
        late_without += late;
      }
      if (!plays_into_opening(shipped, turn, holds, true)) {
        ++missed_with;
        late_with += late;
      }
    }
  }
  const double turns = static_cast<double>(std::size(kTurns));
  std::printf(
      "single-key turns in lv1, %d tries over %zu openings:\n"
      "  without the help: %d missed (%.0f %%), %d of them overshot; window %.0f ms on average\n"
      "  with the help:    %d missed (%.0f %%), %d of them overshot; window %.0f ms on average\n",
      trials, std::size(kTurns), missed_without, 100.0 * missed_without / trials, late_without,
      window_without / turns, missed_with, 100.0 * missed_with / trials, late_with,
      window_with / turns);
  EXPECT_GT(missed_without, trials / 4) << "the plain game misses many";
  EXPECT_LT(missed_with * 5, missed_without) << "the help misses under a fifth as many";
}

}  // namespace
}  // namespace nearsight::testing
