// Patrolling spikes and moving blocks: 4 pixels a frame along one axis, turning round at solids
// (and with `p` swapping the axis), and the moving block's push and crush of the player.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/moving_block.hpp"
#include "objects/spike.hpp"
#include "support/test_rooms.hpp"

namespace nearsight::testing {
namespace {

using Type = RoomRequest::Type;

const Patrol& patrol_of(const Instance& inst) {
  if (const auto* block = dynamic_cast<const MovingBlock*>(&inst)) return block->patrol;
  return dynamic_cast<const Spike&>(inst).patrol;
}

// Both patrollers between two walls: right 4 a frame, flush against the wall in the frame that
// would overrun it, left from the next frame, and so on for as long as the room runs.
TEST(Patrol, BouncesBetweenTwoWalls) {
  for (const char* obj : {"spike_obj", "movingblock"}) {
    SCOPED_TRACE(obj);
    const int size = std::string(obj) == "spike_obj" ? kSpikeSize : kWallSize;
    // Walls at 0 and 200: the patroller starts 10 clear of the left one, at 42.
    TestGame game({RoomBuilder("lv", 1280, 720)
                       .place(obj, 42, 300)
                       .place("wall_obj", 0, 300)
                       .place("wall_obj", 200, 300)
                       .build()});
    game.start();
    const Instance& mover = *game.room().instances()[0];
    const int right_stop = 200 - size;  // flush against the right wall
    std::vector<int> turns;             // the positions of the frames that turned it round
    int expected_x = 42;
    int dir = 1;
    for (int frame = 1; frame <= 400; ++frame) {
      game.frame();
      // The rule, worked out here: the next step, or flush against the wall it would overrun.
      const int next = expected_x + 4 * dir;
      if (next + size > 200) {
        expected_x = right_stop;
        dir = -1;
        turns.push_back(expected_x);
      } else if (next < kWallSize) {
        expected_x = kWallSize;
        dir = 1;
        turns.push_back(expected_x);
      } else {
        expected_x = next;
      }
      ASSERT_EQ(mover.x, expected_x) << "frame " << frame;
      ASSERT_EQ(mover.y, 300);
      ASSERT_EQ(patrol_of(mover).dir_h, dir) << "frame " << frame;
    }
    EXPECT_GT(turns.size(), 8u);
  }
  // With no solid ahead it goes on past the room's edge and never comes back.
  TestGame open({RoomBuilder("lv", 320, 240).place("spike_obj", 300, 100).build()});
  open.start();
  for (int frame = 0; frame < 100; ++frame) open.frame();
  EXPECT_EQ(open.find("spike_obj")->x, 700);
}

// The per-instance parameters turn the patrol: over the creation defaults (right, horizontal),
// `vz` 1 and `hz` 0 make it vertical, starting up, and `dir_y` 1 starts it down. A vertical
// patroller's horizontal pass tests its unshifted box and turns nothing while that box is clear.
TEST(Patrol, ParametersMakeAPatrollerVertical) {
  const struct {
    const char* what;
    std::vector<Parameter> parameters;
    Point per_frame;
  } cases[] = {
      {"defaults", {}, {4, 0}},
      {"vz 1, hz 0", {{"vz", 1}, {"hz", 0}}, {0, -4}},
      {"hz 0, vz 1", {{"hz", 0}, {"vz", 1}}, {0, -4}},
      {"vz 1, hz 0, dir_y 1", {{"vz", 1}, {"hz", 0}, {"dir_y", 1}}, {0, 4}},
      {"vz 1 alone: diagonal", {{"vz", 1}}, {4, -4}},
      {"hz 0 alone: still", {{"hz", 0}}, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* obj : {"spike_obj", "movingblock"}) {
      SCOPED_TRACE(obj);
      // A player far off, to press the restart button.
      TestGame game({RoomBuilder("lv", 1280, 720)
                         .place("pl", 1100, 600)
                         .place(obj, 600, 300, c.parameters)
                         .build()});
      game.start();
      for (int frame = 1; frame <= 3; ++frame) {
        game.frame();
        const Instance& mover = *game.room().instances()[1];
        EXPECT_EQ((Point{mover.x, mover.y}),
                  (Point{600 + frame * c.per_frame.x, 300 + frame * c.per_frame.y}));
        EXPECT_EQ(patrol_of(mover).dir_h, 1);  // nothing turned it
      }
      // A restart sets it back to its placed position and its starting values, the parameters
      // applied again.
      game.frame({0.0, 0.0, false, true});
      EXPECT_EQ(game.last_request().type, Type::restart);
      game.frame();
      const Instance& mover = *game.room().instances()[1];
      EXPECT_EQ((Point{mover.x, mover.y}), (Point{600 + c.per_frame.x, 300 + c.per_frame.y}));
    }
  }
}

// With `p` 1 every block swaps the axis too: from the creation defaults a patroller runs round an
// empty chamber counterclockwise on screen, along its walls: right, up, left, down, right again.
TEST(Patrol, WithPItRunsRoundAChamber) {
  // A chamber of walls whose inside spans (32, 32) to (288, 224).
  RoomBuilder room("lv", 1280, 720);
  room.place("spike_obj", 100, 100, {{"p", 1}});
  for (int x = 0; x <= 288; x += 32) room.place("wall_obj", x, 0).place("wall_obj", x, 224);
  for (int y = 32; y < 224; y += 32) room.place("wall_obj", 0, y).place("wall_obj", 288, y);
  TestGame game({room.build()});
  game.start();
  const Instance& spike = *game.room().instances()[0];
  constexpr int kLeft = 32, kTop = 32, kRight = 288 - kSpikeSize, kBottom = 224 - kSpikeSize;
  // The corners and the wall stops, in the order the patrol reaches them.
  const Point expected[] = {{kRight, 100},     {kRight, kTop}, {kLeft, kTop}, {kLeft, kBottom},
                            {kRight, kBottom}, {kRight, kTop}, {kLeft, kTop}, {kLeft, kBottom}};
  std::vector<Point> stops;
  Point last{spike.x, spike.y};
  for (int frame = 1; frame <= 1000 && stops.size() < std::size(expected); ++frame) {
    game.frame();
    const Point now{spike.x, spike.y};
    if (now == last) stops.push_back(now);  // the frame of a block moves it no further
    // Always along the walls or on its first run, never inside the chamber's middle.
    ASSERT_TRUE(now.x == kLeft || now.x == kRight || now.y == kTop || now.y == kBottom ||
                now.y == 100)
        << now;
    last = now;
  }
  EXPECT_EQ(stops, std::vector<Point>(std::begin(expected), std::end(expected)));
}

// A patroller whose box lies wholly inside a solid stays where it is: both passes block every
// frame, both directions flip every frame, and with `p` 1 the axis toggles twice, ending as it
// was.
TEST(Patrol, InsideASolidItStaysAndFlipsEveryFrame) {
  for (const int p : {0, 1}) {
    SCOPED_TRACE("p " + std::to_string(p));
    TestGame game({RoomBuilder("lv", 1280, 720)
                       .place("wall_obj", 100, 100)
                       .place("spike_obj", 108, 108, {{"p", static_cast<double>(p)}})
                       .build()});
    game.start();
    for (int frame = 1; frame <= 4; ++frame) {
      game.frame();
      const Instance& spike = *game.room().instances()[1];
      const Patrol& patrol = patrol_of(spike);
      EXPECT_EQ((Point{spike.x, spike.y}), (Point{108, 108}));
      EXPECT_EQ(patrol.dir_h, frame % 2 == 1 ? -1 : 1);
      EXPECT_EQ(patrol.dir_y, frame % 2 == 1 ? 1 : -1);
      EXPECT_EQ(patrol.hz, 1);
      EXPECT_EQ(patrol.vz, 0);
    }
  }
}

// Patrollers and what stops them: a spike is no solid, so it passes through the player, creepers
// and other spikes, and stops at walls and moving blocks; a moving block stops at another block.
TEST(Patrol, OnlySolidsStopAPatroller) {
  TestGame game({RoomBuilder("lv", 1280, 720)
                     .place("spike_obj", 100, 100)
                     .place("spike_obj", 120, 100, {{"hz", 0}})  // a still spike in the way
                     .place("creeper", 140, 100)
                     .place("movingblock", 200, 100, {{"hz", 0}})  // a still block
                     .place("movingblock", 200, 300)
                     .place("movingblock", 300, 300, {{"hz", 0}})
                     .build()});
  game.start();
  // 21 frames bring the spike flush against the still block; the 22nd is blocked and turns it.
  for (int frame = 0; frame < 22; ++frame) game.frame();
  const auto& instances = game.room().instances();
  EXPECT_EQ(instances[0]->x, 200 - kSpikeSize);
  EXPECT_EQ(patrol_of(*instances[0]).dir_h, -1);
  EXPECT_EQ(instances[2]->x, 140);  // the creeper, passed through, unharmed
  EXPECT_TRUE(instances[2]->alive());
  // The moving block turned at the still one, and at no point overlapped it.
  EXPECT_EQ(patrol_of(*instances[4]).dir_h, -1);
  EXPECT_LT(instances[4]->x, 300 - kWallSize + 1);
}

// The moving block drives a player ahead of it: pushed 5 pixels whenever the block's next step
// would reach it, so that once the block has come near the gap cycles through 4, 5, 6, 7 and 8.
TEST(Patrol, TheMovingBlockPushesThePlayerAhead) {
  TestGame game({RoomBuilder("lv", 1280, 720)
                     .place("pl", 100 + kWallSize + 20, 106)  // 20 free pixels ahead
                     .place("movingblock", 100, 100)
                     .build()});
  game.start();
  const Instance& player = *game.room().instances()[0];
  const Instance& block = *game.room().instances()[1];
  const std::vector<int> expected_gaps = {16, 12, 8, 4, 5, 6, 7, 8, 4, 5, 6, 7, 8, 4};
  std::vector<int> gaps;
  int pushes = 0;
  for (std::size_t frame = 0; frame < expected_gaps.size(); ++frame) {
    const int before = player.x;
    game.frame();
    gaps.push_back(player.x - (block.x + kWallSize));
    if (player.x != before) {
      EXPECT_EQ(player.x - before, 5);
      ++pushes;
    }
    EXPECT_EQ(game.last_request().type, Type::none);
  }
  EXPECT_EQ(gaps, expected_gaps);
  EXPECT_EQ(pushes, 8);
  // Moving vertically it pushes on that axis: a block going up meets a player 2 free above it.
  TestGame up({RoomBuilder("lv", 1280, 720)
                   .place("pl", 106, 100 - 2 - kPlayerSize)
                   .place("movingblock", 100, 100, {{"vz", 1}, {"hz", 0}})
                   .build()});
  up.start();
  up.frame();
  EXPECT_EQ(up.find("pl")->y, 100 - 2 - kPlayerSize - 5);
  EXPECT_EQ(up.find("pl")->x, 106);
}

// A player caught between a moving block and a wall is pushed into the wall and crushed on its
// next update. In the frame the block is stopped it pushes nothing on that axis.
TEST(Patrol, TheMovingBlockCrushesAPlayerAgainstAWall) {
  // Block at 100 (its right side at 132), player 8 free ahead, a wall 6 beyond the player.
  constexpr int kPlayerX = 140;
  constexpr int kWallX = kPlayerX + kPlayerSize + 6;
  TestGame game({RoomBuilder("lv", 1280, 720)
                     .place("pl", kPlayerX, 106)
                     .place("movingblock", 100, 100)
                     .place("wall_obj", kWallX, 100)
                     .build()});
  game.start();
  const std::vector<int> expected_x = {kPlayerX, kPlayerX + 5, kPlayerX + 10};
  for (std::size_t frame = 0; frame < expected_x.size(); ++frame) {
    game.frame();
    EXPECT_EQ(game.find("pl")->x, expected_x[frame]) << "frame " << frame + 1;
    EXPECT_EQ(game.last_request().type, Type::none) << "frame " << frame + 1;
  }
  EXPECT_TRUE(game.room().overlaps(game.find("pl")->box(), kWall));  // pushed into the wall
  game.frame();
  EXPECT_EQ(game.last_request().type, Type::restart);
  EXPECT_EQ(sounds_of(game.platform().audio), std::vector<Sound>{Sound::blip});

  // A block that has moved onto a player standing against the wall is itself stopped by the
  // wall: that frame pushes nothing, and the player, overlapping the block, is crushed.
  TestGame overrun({RoomBuilder("lv", 1280, 720)
                        .place("movingblock", kWallX - kWallSize - 2, 100)
                        .place("wall_obj", kWallX, 100)
                        .place("pl", kWallX - kPlayerSize, 106)
                        .build()});
  overrun.start();
  overrun.frame_and_look([&](const Game& drawn) {
    EXPECT_EQ(overrun.find("movingblock")->x, kWallX - kWallSize);  // flush against the wall
    EXPECT_EQ(overrun.find("pl")->x, kWallX - kPlayerSize);         // not pushed
    EXPECT_EQ(drawn.pending_request().type, Type::restart);
  });
}

// A moving block passes into a creeper's box without pushing it, and the creeper removes itself
// on its next update.
TEST(Patrol, TheMovingBlockOverrunsACreeper) {
  TestGame game({RoomBuilder("lv", 1280, 720)
                     .place("creeper", 100 + kWallSize + 2, 100)
                     .place("movingblock", 100, 100)
                     .build()});
  game.start();
  game.frame();
  EXPECT_EQ(game.find("creeper")->x, 100 + kWallSize + 2);  // not pushed
  EXPECT_TRUE(game.find("creeper")->box().overlaps(game.find("movingblock")->box()));
  game.frame();
  EXPECT_EQ(game.find("creeper"), nullptr);
}

}  // namespace
}  // namespace nearsight::testing
