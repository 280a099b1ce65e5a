// Orbiting walls, flags and keys: the closed 360-frame loop, and the orbiting walls' pushes of the
// player and of creepers.
#include "objects/orbiters.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "objects/creeper.hpp"
#include "support/test_rooms.hpp"

namespace nearsight::testing {
namespace {

using Type = RoomRequest::Type;

constexpr int kPlacedX = 2000;
constexpr int kPlacedY = 2000;

// Where the orbiter of layout index `id` stands relative to its placed position.
Point offset(TestGame& game, int id) {
  const Instance& inst = *game.room().instances()[static_cast<std::size_t>(id)];
  return {inst.x - kPlacedX, inst.y - kPlacedY};
}

// The loop's telling frames for the clockwise sense: the step of that frame and the position
// after it, relative to the placed one. The counterclockwise loop is the same mirrored in y.
struct TellingFrame {
  int frame;
  Point step;
  Point position;
};
constexpr TellingFrame kTellingFrames[] = {
    {1, {6, 0}, {6, 0}},         {4, {6, 0}, {24, 0}},         {5, {6, 1}, {30, 1}},
    {45, {4, 4}, {244, 103}},    {85, {1, 6}, {343, 319}},     {90, {0, 6}, {343, 349}},
    {94, {0, 6}, {343, 373}},    {135, {-4, 4}, {240, 593}},   {175, {-6, 1}, {24, 692}},
    {180, {-6, 0}, {-6, 692}},   {225, {-4, -4}, {-250, 589}}, {265, {-1, -6}, {-349, 373}},
    {270, {0, -6}, {-349, 343}}, {315, {4, -4}, {-246, 99}},   {355, {6, -1}, {-30, 0}},
    {360, {6, 0}, {0, 0}},
};

// The live instance of layout index `id`; none: nullptr.
const Instance* live(TestGame& game, int id) {
  for (const auto& inst : game.room().instances()) {
    if (inst->id() == id && inst->alive()) return inst.get();
  }
  return nullptr;
}

const Orbit& orbit_of(const Instance& inst) {
  if (const auto* wall = dynamic_cast<const OrbitingWall*>(&inst)) return wall->orbit;
  if (const auto* flag = dynamic_cast<const OrbitingFlag*>(&inst)) return flag->orbit;
  return dynamic_cast<const OrbitingKey&>(inst).orbit;
}

// Every orbiter in both senses travels the one loop, nothing in the room stopping it: the telling
// frames, the extent, the edges held for ten frames, and the return after every full turn.
TEST(Orbiters, TravelTheClosedLoopInBothSenses) {
  const struct {
    const char* obj;
    int sense;  // 1 clockwise, -1 counterclockwise
  } orbiters[] = {{"wall_obj_orb", 1}, {"wall_obj_ant", -1}, {"flag_obj_rot", 1}, {"keyRot", 1}};
  for (const auto& o : orbiters) {
    SCOPED_TRACE(o.obj);
    // Walls on the loop's path do not stop it; no player, so nothing is pushed or taken.
    TestGame game({RoomBuilder("lv", 4000, 4000)
                       .place(o.obj, kPlacedX, kPlacedY)
                       .place("wall_obj", kPlacedX + 100, kPlacedY)
                       .place("wall_obj", kPlacedX, kPlacedY + 300 * o.sense)
                       .build()});
    game.start();
    const TellingFrame* telling = std::begin(kTellingFrames);
    Point low{0, 0}, high{0, 0};
    for (int frame = 1; frame <= 720; ++frame) {
      game.frame();
      const Point at = offset(game, 0);
      const Orbit& orbit = orbit_of(*game.room().instances()[0]);
      ASSERT_LE(std::abs(orbit.x_sp), 6);
      ASSERT_LE(std::abs(orbit.y_sp), 6);
      low = {std::min(low.x, at.x), std::min(low.y, at.y)};
      high = {std::max(high.x, at.x), std::max(high.y, at.y)};
      if (telling != std::end(kTellingFrames) && telling->frame == frame) {
        EXPECT_EQ((Point{orbit.x_sp, orbit.y_sp}),
                  (Point{telling->step.x, telling->step.y * o.sense}))
            << "step of frame " << frame;
        EXPECT_EQ(at, (Point{telling->position.x, telling->position.y * o.sense}))
            << "after frame " << frame;
        EXPECT_EQ(orbit.orbit_angle, frame * o.sense);  // never wrapped
        ++telling;
      }
      if (frame >= 85 && frame <= 94) {
        EXPECT_EQ(at.x, 343) << "frame " << frame;
      }
      if (frame % 360 == 0) {
        EXPECT_EQ(at, (Point{0, 0})) << "after frame " << frame;
      }
    }
    EXPECT_EQ(telling, std::end(kTellingFrames));
    EXPECT_EQ(low, (Point{-349, o.sense > 0 ? 0 : -692}));
    EXPECT_EQ(high, (Point{343, o.sense > 0 ? 692 : 0}));
  }
}

// However long the room runs, every turn ends exactly on the placed position.
TEST(Orbiters, StayOnTheLoopForAThousandTurns) {
  TestGame game({RoomBuilder("lv", 4000, 4000)
                     .place("wall_obj_orb", kPlacedX, kPlacedY)
                     .place("wall_obj_ant", kPlacedX, kPlacedY)
                     .build()});
  game.start();
  for (int turn = 1; turn <= 1000; ++turn) {
    for (int frame = 0; frame < 360; ++frame) game.frame();
    ASSERT_EQ(offset(game, 0), (Point{0, 0})) << "turn " << turn;
    ASSERT_EQ(offset(game, 1), (Point{0, 0})) << "turn " << turn;
  }
  // Half a turn on, each stands 6 left of its placed position and 692 below or above it.
  for (int frame = 0; frame < 180; ++frame) game.frame();
  EXPECT_EQ(offset(game, 0), (Point{-6, 692}));
  EXPECT_EQ(offset(game, 1), (Point{-6, -692}));
}

// A wall at (100, 100), 32 wide, stepping (6, 0) in the first frame of its loop, or in the step
// its starting heading gives.
constexpr int kWallX = 100;
constexpr int kWallY = 100;
constexpr int kWallRight = kWallX + kWallSize;
constexpr int kWallBottom = kWallY + kWallSize;

// A player in line with the wall, `free` pixels ahead of it on the side the step moves it toward:
// pushed by the step and one pixel more while the step would reach it, so that it ends one pixel
// further clear than it began; not pushed once the step falls short, the gap then shrinking by
// the step.
TEST(Orbiters, WallsPushThePlayerAheadOfTheirStep) {
  const struct {
    const char* what;
    double heading;  // the starting heading: the first frame turns it one degree further
    int free;
    Point player_moves;
    int free_after;
  } cases[] = {
      {"2 free to the right", 0, 2, {7, 0}, 3},
      {"in contact on the right", 0, 0, {7, 0}, 1},
      {"5 free to the right", 0, 5, {7, 0}, 6},
      {"6 free to the right", 0, 6, {0, 0}, 0},
      {"9 free to the right", 0, 9, {0, 0}, 3},
      {"2 free below, stepping (0, 6)", 89, 2, {0, 7}, 3},
      {"6 free below, stepping (0, 6)", 89, 6, {0, 0}, 0},
      {"2 free to the left, stepping (-6, 0)", 179, 2, {-7, 0}, 3},
      {"2 free above, stepping (0, -6)", 269, 2, {0, -7}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int direction = static_cast<int>(c.heading + 1) / 90;  // 0 right, 1 down, 2 left, 3 up
    const Point player_at[] = {{kWallRight + c.free, kWallY + 6},
                               {kWallX + 6, kWallBottom + c.free},
                               {kWallX - kPlayerSize - c.free, kWallY + 6},
                               {kWallX + 6, kWallY - kPlayerSize - c.free}};
    const Point start = player_at[direction];
    TestGame game({RoomBuilder("lv", 1280, 720)
                       .place("pl", start.x, start.y)
                       .place("wall_obj_orb", kWallX, kWallY, {{"orbit_angle", c.heading}})
                       .build()});
    game.start();
    game.frame();
    const Instance& player = *game.find("pl");
    const Instance& wall = *game.find("wall_obj_orb");
    EXPECT_EQ(player.x - start.x, c.player_moves.x);
    EXPECT_EQ(player.y - start.y, c.player_moves.y);
    const int gap = std::max(axis_gap(player.x, kPlayerSize, wall.x, kWallSize),
                             axis_gap(player.y, kPlayerSize, wall.y, kWallSize));
    EXPECT_EQ(gap, c.free_after);
    EXPECT_FALSE(player.box().overlaps(wall.box()));
    EXPECT_EQ(game.last_request().type, Type::none);
  }
}

// Every player is pushed when one is in the way, wherever the others stand; nothing tests where
// they land, and one carried into a wall is crushed on its next update.
TEST(Orbiters, PushMovesEveryPlayerAndCanCrush) {
  TestGame game({RoomBuilder("lv", 1280, 720)
                     .place("pl", kWallRight + 2, kWallY + 6)  // in the way
                     .place("pl", 600, 600)                    // far off
                     .place("wall_obj_orb", kWallX, kWallY)
                     .place("wall_obj", kWallRight + 2 + kPlayerSize + 4, kWallY)
                     .build()});
  game.start();
  game.frame();
  EXPECT_EQ(game.room().instances()[0]->x, kWallRight + 9);
  EXPECT_EQ(game.room().instances()[1]->x, 607);
  EXPECT_EQ(game.last_request().type, Type::none);  // the push comes after the players' checks
  EXPECT_TRUE(game.room().overlaps(game.room().instances()[0]->box(), kWall));
  game.frame();
  EXPECT_EQ(game.last_request().type, Type::restart);
  EXPECT_EQ(sounds_of(game.platform().audio).back(), Sound::blip);
}

// A player diagonally ahead, met only by both components together, is not pushed: the wall moves
// onto it, and its next crush check restarts the room.
TEST(Orbiters, APlayerDiagonallyAheadIsOverrun) {
  // Heading 45 steps (4, 4): the wall's box reaches (136, 136), the player's corner is at (133,
  // 133).
  TestGame game({RoomBuilder("lv", 1280, 720)
                     .place("pl", kWallRight + 1, kWallBottom + 1)
                     .place("wall_obj_orb", kWallX, kWallY, {{"orbit_angle", 44}})
                     .build()});
  game.start();
  game.frame();
  const Instance& player = *game.find("pl");
  EXPECT_EQ(player.x, kWallRight + 1);
  EXPECT_EQ(player.y, kWallBottom + 1);
  EXPECT_TRUE(player.box().overlaps(game.find("wall_obj_orb")->box()));
  game.frame();
  EXPECT_EQ(game.last_request().type, Type::restart);
}

// A creeper is pushed by the step alone, and only the first one found on each axis: another in
// the wall's path is overrun and removes itself once it overlaps the wall.
TEST(Orbiters, WallsPushOneCreeperPerAxisByTheStepAlone) {
  // No player: the creepers stand still but for the push.
  TestGame game({RoomBuilder("lv", 1280, 720)
                     .place("wall_obj_orb", kWallX, kWallY)
                     .place("creeper", kWallRight + 3, kWallY)       // found first: pushed
                     .place("creeper", kWallRight + 3, kWallY + 16)  // overrun
                     .place("creeper", kWallRight, kWallY + 40)      // out of line: untouched
                     .build()});
  game.start();
  game.frame();
  ASSERT_NE(live(game, 1), nullptr);
  EXPECT_EQ(live(game, 1)->x, kWallRight + 9);  // still 3 free pixels ahead of the moved wall
  EXPECT_EQ(live(game, 2), nullptr);            // its update came after the wall's, overlapping it
  ASSERT_NE(live(game, 3), nullptr);
  EXPECT_EQ(live(game, 3)->x, kWallRight);

  // A creeper in contact stays in contact, frame after frame, as the step changes.
  TestGame contact({RoomBuilder("lv", 1280, 720)
                        .place("wall_obj_orb", kWallX, kWallY)
                        .place("creeper", kWallRight, kWallY + 8)
                        .build()});
  contact.start();
  for (int frame = 1; frame <= 4; ++frame) {
    contact.frame();
    const Instance& creeper = *contact.find("creeper");
    const Instance& wall = *contact.find("wall_obj_orb");
    EXPECT_EQ(creeper.x, wall.x + kWallSize) << "frame " << frame;
  }
}

// A locked orbiting wall orbits until the frame after the last key is taken, and in that frame's
// update still pushes and moves once more. It is drawn in the lock sprite, tinted.
TEST(Orbiters, ALockedWallOrbitsUntilItsLockOpens) {
  TestGame game({RoomBuilder("lv", 1280, 720)
                     .place("pl", 500, 500)
                     .place("keyObj", 511, 502)  // taken in frame 1
                     .place("wall_obj_orb", kWallX, kWallY, {{"lockedd", 1}})
                     .build()});
  game.start();
  game.frame({1.0, 0.0});
  EXPECT_EQ(game.find("keyObj"), nullptr);
  const Instance* wall = game.find("wall_obj_orb");
  ASSERT_NE(wall, nullptr);
  EXPECT_EQ(wall->x, kWallX + 6);
  const SpriteDraw* draw = draw_of(game.platform(), 2);
  ASSERT_NE(draw, nullptr);
  EXPECT_EQ(draw->sprite, *game.room().services().sprite_id("Locked"));
  const auto& walls = game.room().instances();
  const OrbitingWall& locked = static_cast<const OrbitingWall&>(*walls.back());
  // Seen before the sweep after the frame destroys it.
  game.frame_and_look([&](const Game&) {
    EXPECT_FALSE(locked.alive());
    EXPECT_EQ(locked.x, kWallX + 12);  // the update that removed it still made its move
    EXPECT_EQ(draw_of(game.platform(), 2), nullptr);
  });
}

// The orbiting flag tests its reveal where it stood before this frame's step, and the player's
// flag check finds it anywhere on its loop.
TEST(Orbiters, TheOrbitingFlagRevealsBeforeItsStep) {
  // Room 640 wide: a flag shows within 32 pixels. It starts 30 pixels right of the player and
  // steps 6 further away in the same frame.
  TestGame game({RoomBuilder("lv", 640, 480)
                     .place("pl", 100, 100)
                     .place("flag_obj_rot", 100 + kPlayerSize + 30, 100)
                     .build(),
                 RoomBuilder("next").build()});
  game.start();
  game.frame();
  const auto* flag = game.find<OrbitingFlag>("flag_obj_rot");
  EXPECT_EQ(flag->g, 1);
  EXPECT_EQ(flag->x, 156);
  EXPECT_EQ(draw_of(game.platform(), 1)->alpha, 1.0);

  // Standing where the loop comes by: the flag reaches the player and the next room follows.
  TestGame reach({RoomBuilder("lv", 640, 480)
                      .place("flag_obj_rot", 100, 100)
                      .place("pl", 100 + 244, 100 + 103 + kFlagSize)  // just below frame 45's spot
                      .build(),
                  RoomBuilder("next").build()});
  reach.start();
  int frame = 0;
  while (reach.room().index() == 0 && frame < 360) {
    reach.frame();
    ++frame;
  }
  EXPECT_EQ(reach.room().index(), 1);
  EXPECT_LT(frame, 60);
  EXPECT_EQ(sounds_of(reach.platform().audio), std::vector<Sound>{Sound::flagsound});
}

// The orbiting key is taken wherever its loop brings it, also while the loop crosses a wall.
TEST(Orbiters, TheOrbitingKeyIsTakenOnItsLoop) {
  // The loop's right edge, 343 right of the placed key, runs 4 pixels past a wall's right side,
  // where the player waits against the wall.
  constexpr int kX = 100, kY = 100;
  constexpr int kWallLeft = kX + 343 + kKeySize - 4 - kWallSize;
  TestGame game({RoomBuilder("lv", 1280, 720)
                     .place("keyRot", kX, kY)
                     .place("wall_obj", kWallLeft, kY + 300)
                     .place("pl", kWallLeft + kWallSize, kY + 310)
                     .place("wall_obj", 1000, 600, {{"lockedd", 1}})
                     .build()});
  game.start();
  int taken_in = 0;
  for (int frame = 1; frame <= 360 && taken_in == 0; ++frame) {
    game.frame_and_look([&](const Game&) {
      const Instance& key = *game.room().instances()[0];
      if (!key.alive()) {
        taken_in = frame;
        EXPECT_TRUE(game.room().overlaps(key.box(), kWall)) << "taken clear of the wall";
      }
    });
  }
  ASSERT_GT(taken_in, 0);
  EXPECT_EQ(sounds_of(game.platform().audio), std::vector<Sound>{Sound::keysound});
  game.frame();
  EXPECT_EQ(game.find("wall_obj")->x, kWallLeft);  // the lock opened, the plain wall stands
  EXPECT_EQ(game.room().instances().size(), 2u);
}

// Every instance's position and numeric fields, as the runner's trace shows them.
std::vector<std::pair<std::string, double>> snapshot(TestGame& game) {
  FieldValues snap;
  for (const auto& inst : game.room().instances()) {
    snap.values.emplace_back(std::string(inst->obj()) + " x", inst->x);
    snap.values.emplace_back(std::string(inst->obj()) + " y", inst->y);
    inst->visit_fields(snap);
  }
  return snap.values;
}

// A restart puts every mover back as placed, with its starting values and its parameters applied
// again: orbiters at heading 0, patrollers in their first direction, creepers where they stood.
TEST(Movers, ARestartPutsEveryMoverBack) {
  TestGame game({RoomBuilder("lv", 1280, 720)
                     .place("pl", 600, 300)
                     .place("wall_obj_orb", 100, 100)
                     .place("wall_obj_ant", 900, 700, {{"lockedd", 1}})
                     .place("flag_obj_rot", 1000, 50)
                     .place("keyRot", 60, 300)
                     .place("spike_obj", 300, 600, {{"vz", 1}, {"hz", 0}, {"dir_y", 1}})
                     .place("movingblock", 200, 650)
                     .place("wall_obj", 1200, 650)
                     .place("creeper", 640, 380)
                     .build()});
  game.start();
  const auto placed = snapshot(game);
  for (int frame = 0; frame < 100; ++frame) game.frame({-0.5, 0.0});
  ASSERT_NE(snapshot(game), placed);
  game.frame({0.0, 0.0, false, true});
  ASSERT_EQ(game.last_request().type, Type::restart);
  EXPECT_EQ(snapshot(game), placed);
}

}  // namespace
}  // namespace nearsight::testing
