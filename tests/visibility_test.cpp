// The colour ramps and the rules by which the distance to the player tints walls and spikes,
// fades keys and reveals flags.
#include "visibility/visibility.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "objects/flag.hpp"
#include "objects/key.hpp"
#include "objects/spike.hpp"
#include "objects/wall.hpp"
#include "support/test_rooms.hpp"

namespace nearsight::testing {
namespace {

constexpr Colour kFar{66, 66, 84};

TEST(ColourRamp, TellingRowsOfBothRamps) {
  const struct {
    int row;
    int wall_weight;
    Colour wall;
    int spike_weight;
    Colour spike;
  } rows[] = {
      {1, 0, {100, 144, 138}, 0, {232, 164, 166}},
      {12, 0, {100, 144, 138}, 0, {232, 164, 166}},
      {13, 1, {100, 144, 138}, 1, {231, 164, 166}},
      {20, 1, {100, 144, 138}, 1, {231, 164, 166}},
      {21, 2, {100, 143, 138}, 2, {231, 163, 165}},
      {27, 3, {100, 143, 137}, 3, {230, 163, 165}},
      {31, 4, {99, 143, 137}, 4, {229, 162, 165}},
      {64, 16, {98, 139, 135}, 16, {222, 158, 161}},
      {128, 63, {92, 125, 125}, 64, {190, 139, 145}},
      {192, 144, {81, 100, 108}, 145, {138, 108, 119}},
      {230, 206, {73, 81, 94}, 208, {97, 84, 99}},
      {250, 244, {67, 69, 86}, 246, {72, 69, 87}},
      {254, 252, {66, 67, 85}, 254, {67, 66, 84}},
      {255, 254, {66, 66, 84}, 255, {66, 66, 84}},
  };
  ASSERT_EQ(wall_ramp().rows(), 256);
  ASSERT_EQ(spike_ramp().rows(), 255);
  for (const auto& r : rows) {
    EXPECT_EQ(ColourRamp::weight(r.row, 256), r.wall_weight) << "wall row " << r.row;
    EXPECT_EQ(wall_ramp().row(r.row), r.wall) << "wall row " << r.row;
    EXPECT_EQ(ColourRamp::weight(r.row, 255), r.spike_weight) << "spike row " << r.row;
    EXPECT_EQ(spike_ramp().row(r.row), r.spike) << "spike row " << r.row;
  }
  EXPECT_EQ(ColourRamp::weight(256, 256), 255);
  EXPECT_EQ(wall_ramp().row(256), kFar);
}

// The shape that the rule gives: slow at first, fast at the end, never brightening.
TEST(ColourRamp, ShapeOfTheRamps) {
  const struct {
    const ColourRamp& ramp;
    int max_step_red, max_step_green_blue;
    int last_near_row;                       // the last row that still equals row 1
    int first_red, first_green, first_blue;  // the first row at which a channel leaves row 1's
    int first_far_row;
  } ramps[] = {
      {wall_ramp(), 1, 1, 20, 31, 21, 27, 255},
      {spike_ramp(), 2, 1, 12, 13, 21, 21, 255},
  };
  for (const auto& c : ramps) {
    const ColourRamp& ramp = c.ramp;
    const Colour near = ramp.row(1);
    std::optional<int> first_red, first_green, first_blue, first_far, last_near;
    for (int i = 1; i <= ramp.rows(); ++i) {
      const Colour colour = ramp.row(i);
      if (colour == near) last_near = i;
      if (!first_red && colour.r != near.r) first_red = i;
      if (!first_green && colour.g != near.g) first_green = i;
      if (!first_blue && colour.b != near.b) first_blue = i;
      if (!first_far && colour == kFar) first_far = i;
      if (i == 1) continue;
      const Colour before = ramp.row(i - 1);
      EXPECT_LE(colour.r, before.r) << i;
      EXPECT_LE(colour.g, before.g) << i;
      EXPECT_LE(colour.b, before.b) << i;
      EXPECT_LE(before.r - colour.r, c.max_step_red) << i;
      EXPECT_LE(before.g - colour.g, c.max_step_green_blue) << i;
      EXPECT_LE(before.b - colour.b, c.max_step_green_blue) << i;
    }
    EXPECT_EQ(last_near, c.last_near_row) << ramp.rows();
    EXPECT_EQ(first_red, c.first_red) << ramp.rows();
    EXPECT_EQ(first_green, c.first_green) << ramp.rows();
    EXPECT_EQ(first_blue, c.first_blue) << ramp.rows();
    EXPECT_EQ(first_far, c.first_far_row) << ramp.rows();
  }
}

TEST(ColourRamp, RowsOutsideTheRampReadItsEnds) {
  EXPECT_EQ(wall_ramp().row(0), wall_ramp().row(1));
  EXPECT_EQ(wall_ramp().row(1000), kFar);
  EXPECT_EQ(spike_ramp().row(256), kFar);
  EXPECT_EQ(spike_ramp().row(std::numeric_limits<int>::min()), spike_ramp().row(1));
}

TEST(Visibility, ShadeIndexAtTheRowBoundaries) {
  const double inf = kUnbounded;
  // Rooms 255 K wide make the index 1 + distance, so each boundary is a distance ending in .5.
  const struct {
    double factor;
    int width;
    double distance;
    int g;
  } cases[] = {
      {11, 2805, 0.0, 1},
      {11, 2805, 0.49, 1},
      {11, 2805, 0.5, 2},
      {11, 2805, 19.4, 20},
      {11, 2805, 19.5, 21},
      {11, 2805, 253.49, 254},
      {11, 2805, 253.5, 255},
      {11, 2805, 253.51, 255},
      {11, 2805, 1e9, 255},
      {11, 2805, inf, 255},
      {7, 1785, 11.49, 12},
      {7, 1785, 11.5, 13},
      {7, 1785, 253.49, 254},
      {7, 1785, 253.51, 255},
      {5, 1275, 253.49, 254},
      {5, 1275, 253.51, 255},
      {5, 1275, 100.0, 101},
      // The room's width, not its height, sets the scale: half the width, half the index.
      {11, 5610, 253.49 * 2, 254},
      {11, 5610, 253.51 * 2, 255},
      // A room without width, or a factor that makes nonsense of the distance, is far.
      {11, 0, 0.0, 255},
      {0, 640, inf, 255},
      {-3, 640, 10.0, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shade_index(c.distance, c.factor, c.width), c.g)
        << "factor " << c.factor << ", width " << c.width << ", distance " << c.distance;
  }
  // The Part's own fractions of the width, for a room of any width: row 254 just inside
  // 253.5 / (255 K), row 255 just outside.
  for (const double factor : {11.0, 7.0, 5.0}) {
    const int width = 1000;
    const double edge = 253.5 / (255.0 * factor) * width;
    EXPECT_EQ(shade_index(edge * (1 - 1e-9), factor, width), 254) << factor;
    EXPECT_EQ(shade_index(edge * (1 + 1e-9), factor, width), 255) << factor;
    const double near_edge = 19.5 / (255.0 * factor) * width;
    EXPECT_EQ(shade_index(near_edge * (1 - 1e-9), factor, width), 20) << factor;
  }
}

TEST(Visibility, FadeOpacityAndFlagReveal) {
  const struct {
    int width;
    double distance;
    double opacity;
  } fades[] = {
      {1400, 0.0, 1.0},     {1400, 50.0, 0.75},      {1400, 100.0, 0.5},
      {1400, 175.0, 0.125}, {1400, 200.0, 0.0},      {700, 100.0, 0.0},
      {1400, 5000.0, 0.0},  {1400, kUnbounded, 0.0}, {0, 0.0, 0.0},
  };
  // Exact, not nearly: the telling distances give exact opacities.
  for (const auto& c : fades) {
    EXPECT_EQ(fade_opacity(c.distance, c.width), c.opacity)
        << "width " << c.width << ", distance " << c.distance;
  }
  // Exactly 1/20 of the width stays hidden; anything nearer reveals.
  EXPECT_FALSE(reveals_flag(32.0, 640));
  EXPECT_TRUE(reveals_flag(31.999, 640));
  EXPECT_TRUE(reveals_flag(0.0, 640));
  EXPECT_FALSE(reveals_flag(50.0, 1000));
  EXPECT_TRUE(reveals_flag(49.9, 1000));
  EXPECT_FALSE(reveals_flag(kUnbounded, 640));
  EXPECT_FALSE(reveals_flag(0.0, 0));
}

// The player (20 x 20) at (100, 100); each object at a measured gap (dx, dy) beyond its right and
// bottom edges, so that the distance is hypot(dx, dy).
struct Placed {
  const char* obj;
  int dx, dy;
  std::vector<Parameter> parameters = {};
};

RoomLayout measured_room(int width, const std::vector<Placed>& objects) {
  RoomBuilder room("lv1", width, 600);
  room.place("pl", 100, 100);
  for (const Placed& p : objects) {
    room.place(p.obj, 100 + kPlayerSize + p.dx, 100 + kPlayerSize + p.dy, p.parameters);
  }
  return room.build();
}

TEST(Visibility, WallsAndSpikesTakeTheRampRowOfTheirDistance) {
  const struct {
    int width;
    Placed placed;
    int g;
    Colour blend;
  } cases[] = {
      // A level's wall, factor 11 in a room 255 x 11 wide: the row is 1 + the distance.
      {2805, {"wall_obj", 0, 0}, 1, {100, 144, 138}},  // touching the player's corner
      {2805, {"wall_obj", 19, 0}, 20, {100, 144, 138}},
      {2805, {"wall_obj", 20, 0}, 21, {100, 143, 138}},
      {2805, {"wall_obj", 253, 15}, 254, {66, 67, 85}},  // 253.44 pixels
      {2805, {"wall_obj", 253, 16}, 255, {66, 66, 84}},  // 253.51 pixels
      {2805, {"wall_obj", 900, 0}, 255, {66, 66, 84}},
      // A wall whose factor is the title room's 5.
      {1275, {"wall_obj", 126, 0, {{"D", 5}}}, 127, wall_ramp().row(127)},
      {1275, {"wall_obj", 253, 15, {{"D", 5}}}, 254, {66, 67, 85}},
      // A spike, factor 7 in a room 255 x 7 wide, from the spike ramp; `hz` 0 keeps it still.
      {1785, {"spike_obj", 11, 0, {{"hz", 0}}}, 12, {232, 164, 166}},
      {1785, {"spike_obj", 12, 0, {{"hz", 0}}}, 13, {231, 164, 166}},
      {1785, {"spike_obj", 253, 15, {{"hz", 0}}}, 254, {67, 66, 84}},
      {1785, {"spike_obj", 253, 16, {{"hz", 0}}}, 255, {66, 66, 84}},
  };
  for (const auto& c : cases) {
    TestGame game({measured_room(c.width, {c.placed}), RoomBuilder("end").build()});
    game.start();
    game.frame();
    const SpriteDraw* draw = draw_of(game.platform(), 1);
    ASSERT_NE(draw, nullptr);
    const std::string where = std::string(c.placed.obj) + " at (" + std::to_string(c.placed.dx) +
                              ", " + std::to_string(c.placed.dy) + ")";
    EXPECT_EQ(draw->blend, c.blend) << where;
    EXPECT_EQ(draw->alpha, 1.0) << where;
    const Instance* inst = game.room().instances()[1].get();
    const int g = c.placed.obj == std::string("wall_obj") ? static_cast<const Wall*>(inst)->g
                                                          : static_cast<const Spike*>(inst)->g;
    EXPECT_EQ(g, c.g) << where;
  }
}

// A shaded object that was beyond the last row is not measured again until a player could have
// come near enough; the answer must still be the one that measuring every frame gives, however
// the players got where they are: walking, put there between frames, grown, or gone.
TEST(Visibility, AFarObjectIsShadedAsIfMeasuredEveryFrame) {
  constexpr int kWidth = 2805;  // factor 11: the row is 1 + the distance, the last from 253.5 on
  TestGame game({RoomBuilder("lv1", kWidth, 3000)
                     .place("pl", 1000, 1000)
                     .place("wall_obj", 1000 + kPlayerSize + 260, 1000)
                     .place("wall_obj", 1000 + kPlayerSize + 254, 1000 + kPlayerSize + 3)
                     .place("wall_obj", 200, 2500)
                     .place("spike_obj", 1000, 1000 + kPlayerSize + 270, {{"hz", 0}})
                     .place("wall_obj", 1000 + kPlayerSize + 400, 1000 + 200)
                     .place("pl", 2600, 2900)
                     .build(),
                 RoomBuilder("end").build()});
  game.start();
  Room& room = game.room();
  Instance& player = *room.instances()[0];
  Instance& other = *room.instances()[6];
  const auto expected_g = [&](const Instance& inst, double factor) {
    double nearest = kUnbounded;
    for (const Instance* p : {&player, &other}) {
      if (p->alive()) nearest = std::min(nearest, box_distance(inst.box(), p->box()));
    }
    return shade_index(nearest, factor, kWidth);
  };
  std::vector<Instance*> shaded;
  for (int id = 1; id <= 5; ++id)
    shaded.push_back(room.instances()[static_cast<std::size_t>(id)].get());
  const auto check = [&](const std::string& step) {
    for (int id = 1; id <= 5; ++id) {
      const Instance& inst = *shaded[static_cast<std::size_t>(id - 1)];
      if (id == 4) {
        EXPECT_EQ(static_cast<const Spike&>(inst).g, expected_g(inst, kMoverFactor)) << step;
      } else {
        const auto& wall = static_cast<const Wall&>(inst);
        EXPECT_EQ(wall.g, expected_g(inst, wall.D)) << step << ", wall " << id;
      }
    }
  };
  // From the player's size to a wall's.
  std::optional<SpriteId> big = room.services().sprite_id("wall_obj");
  ASSERT_TRUE(big.has_value());
  const struct {
    const char* step;
    std::function<void()> between_frames;
  } steps[] = {
      {"standing", [] {}},
      {"a pixel nearer the walls", [&] { player.x += 1; }},
      {"five more", [&] { player.x += 5; }},
      {"put next to the far wall",
       [&] {
         player.x = 200;
         player.y = 2500 - kPlayerSize - 10;
       }},
      {"put back",
       [&] {
         player.x = 1000;
         player.y = 1000;
       }},
      {"grown", [&] { room.set_sprite(player, *big); }},
      {"a wall's factor changed", [&] { static_cast<Wall&>(*shaded[4]).D = 5.0; }},
      {"the near player gone", [&] { player.remove(); }},
      {"the other put beyond the first wall",
       [&] {
         other.x = 1000 + kPlayerSize + 260 + kWallSize + 100;
         other.y = 1000;
       }},
  };
  for (const auto& s : steps) {
    s.between_frames();
    for (int frame = 0; frame < 3; ++frame) {
      game.frame();
      check(s.step);
    }
  }
  for (int frame = 0; frame < 3; ++frame) {
    other.x -= 30;  // walks towards the first wall, frame after frame
    game.frame();
    check("the other walking");
  }
}

TEST(Visibility, KeysFadeWithDistanceAndFlagsShowOnceNear) {
  // Keys: opacity 1 - 7 r in a room 1400 wide, so 100 pixels is 1/14 and 200 is 1/7.
  const struct {
    int dx, dy;
    double alpha;
  } keys[] = {{0, 0, 1.0},   {50, 0, 0.75}, {100, 0, 0.5},
              {60, 80, 0.5}, {200, 0, 0.0}, {700, 0, 0.0}};
  for (const auto& c : keys) {
    TestGame game({measured_room(1400, {{"keyObj", c.dx, c.dy}}), RoomBuilder("end").build()});
    game.start();
    game.frame();
    const SpriteDraw* draw = draw_of(game.platform(), 1);
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->alpha, c.alpha) << c.dx << ", " << c.dy;
    EXPECT_EQ(draw->blend, kWhite);
    EXPECT_EQ(game.find<Key>("keyObj")->g, c.alpha);
  }
  // Flags, in a room 640 wide: 32 pixels is exactly 1/20 and stays hidden; 31 reveals.
  for (const auto& [gap, shown] : {std::pair{32, 0.0}, std::pair{31, 1.0}, std::pair{0, 1.0}}) {
    TestGame game({measured_room(640, {{"flag_obj", gap, 0}}), RoomBuilder("end").build()});
    game.start();
    game.frame();
    const SpriteDraw* draw = draw_of(game.platform(), 1);
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->alpha, shown) << gap;
    EXPECT_EQ(draw->blend, kWhite);
    EXPECT_EQ(game.find<Flag>("flag_obj")->g, static_cast<int>(shown));
  }
}

// The reveal is tested in the flag's update, against where the player is at that moment: a flag
// before the player in layout order sees the player's move one frame late. Once shown it stays,
// until a restart builds the flag afresh.
TEST(Visibility, FlagRevealRunsAmongTheUpdatesAndLasts) {
  // One pixel a frame to the right: 0.135 x 11.1 rounds to 1.
  const PadState creep{0.135, 0.0};
  const PadState back{-1.0, 0.0};
  for (const bool flag_first : {true, false}) {
    RoomBuilder room("lv1", 640, 480);
    if (flag_first) room.place("flag_obj", 100 + kPlayerSize + 32, 100);
    room.place("pl", 100, 100);
    if (!flag_first) room.place("flag_obj", 100 + kPlayerSize + 32, 100);
    TestGame game({room.build(), RoomBuilder("end").build()});
    game.start();
    game.frame();
    ASSERT_EQ(game.find<Flag>("flag_obj")->g, 0) << "exactly 1/20 away";
    game.frame(creep);  // the player now 31 pixels away
    EXPECT_EQ(game.find<Flag>("flag_obj")->g, flag_first ? 0 : 1) << flag_first;
    game.frame();
    EXPECT_EQ(game.find<Flag>("flag_obj")->g, 1) << flag_first;
    for (int i = 0; i < 10; ++i) game.frame(back);
    EXPECT_GT(box_distance(game.find("pl")->box(), game.find("flag_obj")->box()), 100.0);
    EXPECT_EQ(game.find<Flag>("flag_obj")->g, 1) << "stays shown";
    const SpriteDraw* draw = draw_of(game.platform(), game.find("flag_obj")->id());
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->alpha, 1.0);
    game.frame({0.0, 0.0, false, true});  // the restart button
    ASSERT_EQ(game.last_request().type, RoomRequest::Type::restart);
    EXPECT_EQ(game.find<Flag>("flag_obj")->g, 0) << "hidden again after the restart";
  }
}

TEST(Visibility, WithoutAPlayerEverythingIsFar) {
  TestGame game({RoomBuilder("lv1", 640, 480)
                     .place("wall_obj", 0, 0)
                     .place("spike_obj", 40, 0)
                     .place("keyObj", 80, 0)
                     .place("flag_obj", 120, 0)
                     .place("wall_obj", 160, 0, {{"lockedd", 1}})
                     .build(),
                 RoomBuilder("end").build()});
  game.start();
  for (int frame = 0; frame < 3; ++frame) {
    game.frame();
    const auto& draws = game.platform().canvas.sprite_draws();
    ASSERT_EQ(draws.size(), 5u);
    EXPECT_EQ(draws[0].blend, kFar);
    EXPECT_EQ(draws[1].blend, kFar);
    EXPECT_EQ(draws[2].alpha, 0.0);
    EXPECT_EQ(draws[3].alpha, 0.0);
    EXPECT_EQ(draws[4].blend, kFar);  // a key is left, so the lock stands
  }
}

// Each shaded or faded object asks for its distance once a frame, and each flag once in its
// update; the query measures to every live player and to no removed one.
TEST(Visibility, OneDistanceQueryPerObjectAndFrame) {
  TestGame game({measured_room(640, {{"wall_obj", 40, 0},
                                     {"wall_obj", 300, 0, {{"lockedd", 1}}},
                                     {"spike_obj", 0, 100},
                                     {"keyObj", 200, 200},
                                     {"flag_obj", 400, 0}}),
                 RoomBuilder("end").build()});
  QueryAudit audit;
  game.room().set_audit(&audit);
  game.start();
  for (int frame = 1; frame <= 4; ++frame) {
    game.frame({0.5, 0.0});
    EXPECT_EQ(audit.distance_queries, 5u * frame) << frame;
  }
}

TEST(Visibility, ARemovedPlayerIsNoLongerMeasuredTo) {
  TestGame game({RoomBuilder("lv1", 640, 480)
                     .place("pl", 0, 0)
                     .place("wall_obj", 200, 200)
                     .place("pl", 240, 200)
                     .build(),
                 RoomBuilder("end").build()});
  game.start();
  Instance& wall = *game.find("wall_obj");
  Instance& near = *game.room().instances()[2];
  EXPECT_DOUBLE_EQ(game.room().player_distance(wall), 8.0);
  near.remove();
  EXPECT_DOUBLE_EQ(game.room().player_distance(wall), std::hypot(180.0, 180.0));
  game.frame();  // swept: the far player is all that is left
  EXPECT_DOUBLE_EQ(game.room().player_distance(*game.find("wall_obj")), std::hypot(180.0, 180.0));
  game.find("pl")->remove();
  game.frame();
  EXPECT_EQ(game.room().player_distance(*game.find("wall_obj")), kUnbounded);
  EXPECT_EQ(game.platform().canvas.sprite_draws().at(0).blend, kFar);
}

}  // namespace
}  // namespace nearsight::testing
