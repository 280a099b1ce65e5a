// The blocked axis move: flush stops, the gap equal to the displacement, zero components on and
// off a solid, sliding, corners, passing over thin solids, block actions and the test budget.

#include "flow/blocked_move.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "support/test_rooms.hpp"

namespace nearsight::testing {
namespace {

// A mover (the player, 20 x 20, standing still) with walls (32 x 32) around it.
struct Scene {
  explicit Scene(const RoomBuilder& builder, SpriteCatalog sprites = test_sprites())
      : game({builder.build()}, std::move(sprites)) {
    game.start();
    mover = game.find("pl");
  }
  TestGame game;
  Instance* mover = nullptr;
};

struct AxisCase {
  const char* name;
  int wall_x;      // a wall in line with the mover, which stands at (100, 100)
  int x_sp;        // the component toward it
  int expected_x;  // where the mover ends
  int expected_component;
  bool blocked;
  bool vertical_blocked;  // a zero vertical component still blocks while the mover overlaps
};

class HorizontalPass : public ::testing::TestWithParam<AxisCase> {};

TEST_P(HorizontalPass, StopsFlushOrMovesWhole) {
  const AxisCase& c = GetParam();
  Scene scene(RoomBuilder("r").place("pl", 100, 100).place("wall_obj", c.wall_x, 100));
  int x_sp = c.x_sp;
  int y_sp = 0;
  int h_blocks = 0;
  int v_blocks = 0;
  blocked_axis_move(
      scene.game.room(), *scene.mover, x_sp, y_sp, false, [&] { ++h_blocks; }, [&] { ++v_blocks; });
  EXPECT_EQ(scene.mover->x, c.expected_x);
  EXPECT_EQ(scene.mover->y, 100);
  EXPECT_EQ(x_sp, c.expected_component);
  EXPECT_EQ(h_blocks, c.blocked ? 1 : 0);
  EXPECT_EQ(v_blocks, c.vertical_blocked ? 1 : 0);
}

// The mover's right edge is at 120; a wall at 125 leaves a gap of 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, HorizontalPass,
    ::testing::Values(AxisCase{"gap5_right", 125, 11, 105, 0, true, false},
                      AxisCase{"gap_equals_component", 131, 11, 111, 11, false, false},
                      AxisCase{"gap_one_short", 130, 11, 110, 0, true, false},
                      AxisCase{"flush_already", 120, 11, 100, 0, true, false},
                      AxisCase{"gap5_left", 100 - 32 - 5, -11, 95, 0, true, false},
                      AxisCase{"far_wall", 400, 11, 111, 11, false, false},
                      AxisCase{"zero_off_solid", 125, 0, 100, 0, false, false},
                      AxisCase{"zero_flush_is_not_overlap", 120, 0, 100, 0, false, false},
                      AxisCase{"zero_on_solid", 110, 0, 100, 0, true, true},
                      AxisCase{"leaves_solid_when_clear", 78, 11, 111, 11, false, false},
                      AxisCase{"inside_solid_and_blocked", 90, -11, 100, 0, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BlockedAxisMove, DiagonalIntoWallSlidesAlongIt) {
  // Down and to the right into a wall on the right: x stops flush, y moves its whole component.
  Scene scene(RoomBuilder("r").place("pl", 100, 100).place("wall_obj", 125, 90));
  int x_sp = 11;
  int y_sp = 11;
  blocked_axis_move(scene.game.room(), *scene.mover, x_sp, y_sp, false);
  EXPECT_EQ(scene.mover->x, 105);
  EXPECT_EQ(scene.mover->y, 111);
  EXPECT_EQ(x_sp, 0);
  EXPECT_EQ(y_sp, 11);
}

TEST(BlockedAxisMove, CornerSettlesHorizontalFirst) {
  // Walls to the right and below: the horizontal pass ends flush at x 105, and the vertical pass,
  // tested from there, ends flush at y 103 against the lower wall.
  Scene scene(
      RoomBuilder("r").place("pl", 100, 100).place("wall_obj", 125, 95).place("wall_obj", 80, 123));
  int x_sp = 11;
  int y_sp = 11;
  int order = 0;
  int h_at = 0;
  int v_at = 0;
  blocked_axis_move(
      scene.game.room(), *scene.mover, x_sp, y_sp, false, [&] { h_at = ++order; },
      [&] { v_at = ++order; });
  EXPECT_EQ(scene.mover->x, 105);
  EXPECT_EQ(scene.mover->y, 103);
  EXPECT_EQ(x_sp, 0);
  EXPECT_EQ(y_sp, 0);
  EXPECT_EQ(h_at, 1);
  EXPECT_EQ(v_at, 2);
}

TEST(BlockedAxisMove, BlockActionCannotGiveTheVerticalPassANewComponent) {
  Scene scene(RoomBuilder("r").place("pl", 100, 100).place("wall_obj", 125, 100));
  int x_sp = 11;
  int y_sp = 0;
  int wanted_y = 0;
  // A patroller-like swap: the action decides to move vertically from the next frame on.
  blocked_axis_move(scene.game.room(), *scene.mover, x_sp, y_sp, false, [&] { wanted_y = 4; });
  EXPECT_EQ(wanted_y, 4);
  EXPECT_EQ(scene.mover->y, 100);
  EXPECT_EQ(y_sp, 0);
}

TEST(BlockedAxisMove, OnlyTheDestinationIsTested) {
  // A 2-pixel mover with a component of 11 passes over an 8-pixel solid in its way.
  SpriteCatalog sprites;
  sprites.add("pl", 2, 2);
  sprites.add("wall_obj", 8, 8);
  Scene scene(RoomBuilder("r").place("pl", 0, 0).place("wall_obj", 3, 0), std::move(sprites));
  int x_sp = 11;
  int y_sp = 0;
  blocked_axis_move(scene.game.room(), *scene.mover, x_sp, y_sp, false);
  EXPECT_EQ(scene.mover->x, 11);
  EXPECT_EQ(x_sp, 11);
}

TEST(BlockedAxisMove, SolidMoverLeavesItselfOut) {
  // A wall moving itself finds itself unless it leaves itself out.
  Scene scene(RoomBuilder("r").place("wall_obj", 100, 100).place("wall_obj", 140, 100));
  Instance& block = *scene.game.room().instances().front();
  int x_sp = 11;
  int y_sp = 0;
  blocked_axis_move(scene.game.room(), block, x_sp, y_sp, true);
  EXPECT_EQ(block.x, 108);  // flush with the wall at 140
  EXPECT_EQ(x_sp, 0);

  int again_x = 4;
  int again_y = 0;
  bool blocked = false;
  blocked_axis_move(scene.game.room(), block, again_x, again_y, false, [&] { blocked = true; });
  EXPECT_TRUE(blocked);  // it overlaps itself
  EXPECT_EQ(block.x, 108);
}

struct BudgetCase {
  int wall_x;
  int x_sp;
  std::size_t tests;  // overlap tests of the horizontal pass
};

TEST(BlockedAxisMove, OverlapTestsAreBounded) {
  // Clear: one test. Blocked: the first, one per pixel stepped and the one that ends the
  // stepping; at most 12 for a component of 11, and 2 for a blocked zero component.
  const BudgetCase cases[] = {
      {400, 11, 1}, {131, 11, 1}, {130, 11, 12}, {125, 11, 7},
      {120, 11, 2}, {110, 0, 2},  {125, 0, 1},
  };
  for (const BudgetCase& c : cases) {
    Scene scene(RoomBuilder("r").place("pl", 100, 100).place("wall_obj", c.wall_x, 100));
    Room& room = scene.game.room();
    QueryAudit audit;
    room.set_audit(&audit);
    int x_sp = c.x_sp;
    blocked_pass(room, *scene.mover, x_sp, Axis::horizontal, false);
    EXPECT_EQ(audit.overlap_tests, c.tests) << "wall at " << c.wall_x;
  }
}

// Steps of millions of pixels, as a patroller's direction from a level can make them: the mover
// still stops flush at the first wall on its way, not at the one it would land in, and the pass
// needs a few dozen tests, not one a pixel.
TEST(BlockedAxisMove, LongStepsStopAtTheFirstWallWithFewTests) {
  const struct {
    const char* name;
    Axis axis;
    std::vector<int> walls;  // wall positions on the axis; the mover (20 wide) starts at 0
    int component;
    int expected;
  } cases[] = {
      {"right, landing in the only wall", Axis::horizontal, {1'999'990}, 2'000'000, 1'999'970},
      {"right, a wall on the way", Axis::horizontal, {1'999'990, 1000}, 2'000'000, 980},
      {"right, one pixel short of a wall", Axis::horizontal, {1'999'990, 21}, 2'000'000, 1},
      {"left, a wall on the way", Axis::horizontal, {-2'000'010, -1000}, -2'000'000, -968},
      {"down, a wall on the way", Axis::vertical, {3'999'990, 77'777}, 4'000'000, 77'757},
      {"up, landing in the only wall", Axis::vertical, {-4'000'010}, -4'000'000, -3'999'978},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RoomBuilder builder("r");
    builder.place("pl", 0, 0);
    for (const int at : c.walls) {
      builder.place("wall_obj", c.axis == Axis::horizontal ? at : 0,
                    c.axis == Axis::horizontal ? 0 : at);
    }
    Scene scene(builder);
    Room& room = scene.game.room();
    QueryAudit audit;
    room.set_audit(&audit);
    int component = c.component;
    EXPECT_TRUE(blocked_pass(room, *scene.mover, component, c.axis, false));
    EXPECT_EQ(c.axis == Axis::horizontal ? scene.mover->x : scene.mover->y, c.expected);
    EXPECT_EQ(c.axis == Axis::horizontal ? scene.mover->y : scene.mover->x, 0);
    EXPECT_EQ(component, 0);
    EXPECT_LE(audit.overlap_tests, 40u);
  }
}

TEST(BlockedAxisMove, LongStepsEndWhereAPixelWalkEnds) {
  // Walls scattered along a line, some overlapping, and components of every length: the pass
  // ends where stepping one pixel at a time from the start ends.
  unsigned seed = 2024;
  const auto next = [&seed](int below) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<unsigned>(below));
  };
  for (int scene_number = 0; scene_number < 20; ++scene_number) {
    RoomBuilder builder("r");
    builder.place("pl", 0, 0);
    for (int i = 0; i < 6; ++i) builder.place("wall_obj", next(6000) - 3000, next(40) - 30);
    Scene scene(builder);
    Room& room = scene.game.room();
    if (room.overlaps(scene.mover->box(), kSolid)) continue;
    for (int move = 0; move < 50; ++move) {
      const int component = next(7001) - 3500;
      const Box start = scene.mover->box();
      const bool lands_in_a_wall = room.overlaps(start.shifted(component, 0), kSolid);
      Box walk = start.shifted(component, 0);
      if (lands_in_a_wall) {
        walk = start;
        while (!room.overlaps(walk.shifted(sign(component), 0), kSolid)) {
          walk = walk.shifted(sign(component), 0);
        }
      }
      int x_sp = component;
      const bool blocked = blocked_pass(room, *scene.mover, x_sp, Axis::horizontal, false);
      SCOPED_TRACE(::testing::Message() << "scene " << scene_number << ", component " << component);
      EXPECT_EQ(blocked, lands_in_a_wall);
      EXPECT_EQ(x_sp, blocked ? 0 : component);
      ASSERT_EQ(scene.mover->x + x_sp, walk.x);
      scene.mover->x = 0;
    }
  }
}

// Level data may give a patroller a direction of a million, or an orbit a radius of a million,
// in an open room: a million pixels or more a frame, which would run past what an int holds in a
// few thousand frames. Every way of moving stops at the edge of the world instead; the
// sanitizer build sees any overflow on the way.
TEST(BlockedAxisMove, MoversSentFarStopAtTheEdgeOfTheWorld) {
  const struct {
    const char* object;
    std::vector<Parameter> parameters;
    int frames;
    Point end;
  } cases[] = {
      {"spike_obj", {{"dir_h", 1'000'000}}, 600, {kFarthest, 300}},
      {"spike_obj", {{"hz", 0}, {"vz", 1}, {"dir_y", -1'000'000}}, 600, {300, -kFarthest}},
      {"wall_obj_orb", {{"orbit_speed", 0}, {"orbit_radius", 1'000'000}}, 3000, {kFarthest, 300}},
      {"wall_obj_ant",
       {{"orbit_speed", 0}, {"orbit_angle", 90}, {"orbit_radius", 1'000'000}},
       3000,
       {300, kFarthest}},
      {"flag_obj_rot",
       {{"orbit_speed", 0}, {"orbit_angle", 180}, {"orbit_radius", 1'000'000}},
       3000,
       {-kFarthest, 300}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.object);
    RoomBuilder room("lv1");
    room.place("pl", 20, 20).place(c.object, 300, 300, c.parameters);
    TestGame game({room.build()});
    game.start();
    for (int frame = 0; frame < c.frames; ++frame) game.frame();
    const Instance& mover = *game.game().room().instances().back();
    EXPECT_EQ((Point{mover.x, mover.y}), c.end);
  }
}

TEST(BlockedAxisMove, RandomMovesKeepTheMoverOutOfWalls) {
  // A mover that starts clear never ends a move inside a wall, whatever it is asked to do.
  Scene scene(RoomBuilder("r")
                  .place("pl", 200, 200)
                  .place("wall_obj", 150, 150)
                  .place("wall_obj", 260, 170)
                  .place("wall_obj", 190, 260)
                  .place("wall_obj", 240, 240));
  Room& room = scene.game.room();
  unsigned seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % 23) - 11;
  };
  for (int i = 0; i < 2000; ++i) {
    int x_sp = next();
    int y_sp = next();
    blocked_axis_move(room, *scene.mover, x_sp, y_sp, false);
    ASSERT_FALSE(room.overlaps(scene.mover->box(), kSolid)) << "after move " << i;
  }
}

}  // namespace
}  // namespace nearsight::testing
