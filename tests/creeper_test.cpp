// The creeper: the chase inside a tenth of the room's width, its step toward the player's
// position, sliding along walls, removal inside a solid, and its fade.
#include "objects/creeper.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/test_rooms.hpp"

namespace nearsight::testing {
namespace {

using Type = RoomRequest::Type;

// The first frame of a creeper at (5000, 5000) with the player's position (dx, dy) from it, in a
// room wide enough for every case to be in range. The frame is not ended, so that a creeper
// reaching the player is seen before the restart that follows.
struct Chase {
  Point step;
  double angle;
};
Chase first_frame(int dx, int dy, int room_width = 40000) {
  TestGame game({RoomBuilder("lv", room_width, 20000)
                     .place("pl", 5000 + dx, 5000 + dy)
                     .place("creeper", 5000, 5000)
                     .build()});
  game.start();
  // Seen before the room change: a creeper that catches the player restarts the room.
  Chase chase{};
  game.frame_and_look([&](const Game& drawn) {
    const auto& creeper = static_cast<const Creeper&>(*drawn.room().instances()[1]);
    chase = {{creeper.x - 5000, creeper.y - 5000}, creeper.angle};
  });
  return chase;
}

// The step of 7.05 toward the player's position, each component rounded on its own.
TEST(Creeper, StepsStraightTowardThePlayersPosition) {
  const struct {
    const char* where;
    int dx, dy;
    Point step;
    double angle;  // degrees, counterclockwise on screen
  } cases[] = {
      {"straight right", 1000, 0, {7, 0}, 0.0},
      {"straight up", 0, -1000, {0, -7}, 90.0},
      {"straight down", 0, 1000, {0, 7}, -90.0},
      {"straight left", -1000, 0, {-7, 0}, 180.0},
      {"45 degrees down and right", 1000, 1000, {5, 5}, -45.0},
      // 7.05 x sin 30 is 3.525: it rounds to 4.
      {"30 degrees above the right", 1000, -577, {6, -4}, 29.9849},
      {"20 degrees above the right", 1000, -364, {7, -2}, 20.0015},
      // Positions, not box centres: the player's box overlaps the creeper's, its corner is right.
      {"one pixel right", 1, 0, {7, 0}, 0.0},
      {"on the very position", 0, 0, {7, 0}, 0.0},
  };
  for (const auto& c : cases) {
    const Chase chase = first_frame(c.dx, c.dy);
    EXPECT_EQ(chase.step, c.step) << c.where;
    EXPECT_NEAR(chase.angle, c.angle, 1e-4) << c.where;
  }
}

// It chases only while the gap between the boxes is below a tenth of the room's width.
TEST(Creeper, ChasesOnlyWithinATenthOfTheRoomsWidth) {
  // Room 640 wide: a tenth is 64 pixels. The creeper's box ends kCreeperSize right of it.
  const struct {
    int gap;
    bool chases;
  } cases[] = {{64, false}, {63, true}, {65, false}, {0, true}, {200, false}};
  for (const auto& c : cases) {
    const Chase chase = first_frame(kCreeperSize + c.gap, 0, 640);
    EXPECT_EQ(chase.step, (c.chases ? Point{7, 0} : Point{0, 0})) << "gap " << c.gap;
  }
  // Diagonally, by the straight-line gap: (45, 45) is 63.6 pixels, (46, 46) 65.1.
  EXPECT_EQ(first_frame(kCreeperSize + 45, kCreeperSize + 45, 640).step, (Point{5, 5}));
  EXPECT_EQ(first_frame(kCreeperSize + 46, kCreeperSize + 46, 640).step, (Point{0, 0}));
}

// With no player a creeper never moves by itself; out of range it stands still at once, with no
// memory of its last heading.
TEST(Creeper, StandsStillWithoutAPlayerInRange) {
  TestGame alone({RoomBuilder("lv", 640, 480).place("creeper", 100, 100).build()});
  alone.start();
  for (int frame = 0; frame < 100; ++frame) alone.frame();
  EXPECT_EQ(alone.find("creeper")->x, 100);
  EXPECT_EQ(alone.find("creeper")->y, 100);
  EXPECT_EQ(draw_of(alone.platform(), 0)->alpha, 0.0);  // and it is not seen

  // The player 50 free pixels to the right runs away at full speed: the creeper follows while in
  // range and stops dead in the first frame the gap reaches a tenth.
  TestGame chase({RoomBuilder("lv", 640, 480)
                      .place("creeper", 100, 100)
                      .place("pl", 100 + kCreeperSize + 50, 100)
                      .build()});
  chase.start();
  const Instance& creeper = *chase.room().instances()[0];
  const Instance& player = *chase.room().instances()[1];
  int last_x = creeper.x;
  for (int frame = 1; frame <= 10; ++frame) {
    const int gap = player.x - (creeper.x + kCreeperSize);
    chase.frame({1.0, 0.0});
    EXPECT_EQ(creeper.x - last_x, gap < 64 ? 7 : 0) << "frame " << frame;
    EXPECT_EQ(creeper.y, 100);
    last_x = creeper.x;
  }
  EXPECT_GT(player.x - (creeper.x + kCreeperSize), 64);  // outrun: 11 a frame against 7
}

// A chase step that meets a wall on one axis is cut to contact on that axis, while the other
// axis moves on: a creeper under a wall slides along it toward the player.
TEST(Creeper, SlidesAlongAWall) {
  // A ceiling right above the creeper; the player up and to the right beyond it.
  TestGame game({RoomBuilder("lv", 1280, 720)
                     .place("creeper", 100, 132)
                     .place("wall_obj", 64, 100)
                     .place("wall_obj", 96, 100)
                     .place("wall_obj", 128, 100)
                     .place("wall_obj", 160, 100)
                     .place("pl", 160, 60)
                     .build()});
  game.start();
  const Instance& creeper = *game.room().instances()[0];
  for (int frame = 1; frame <= 3; ++frame) {
    const int x = creeper.x;
    game.frame();
    EXPECT_EQ(creeper.y, 132) << "frame " << frame;  // in contact under the ceiling
    EXPECT_GT(creeper.x, x) << "frame " << frame;    // still going right
    EXPECT_TRUE(creeper.alive());
  }
}

// A creeper that overlaps a solid removes itself in its update, before moving: one placed in a
// wall is gone in the first frame and never drawn.
TEST(Creeper, RemovesItselfInsideASolid) {
  TestGame game({RoomBuilder("lv", 640, 480)
                     .place("pl", 120, 100)
                     .place("wall_obj", 100, 200)
                     .place("creeper", 110, 210)
                     .build()});
  game.start();
  game.frame();
  EXPECT_EQ(game.find("creeper"), nullptr);
  EXPECT_EQ(draw_of(game.platform(), 2), nullptr);
  EXPECT_EQ(game.last_request().type, Type::none);

  // Touching a wall is not overlapping it.
  TestGame touching({RoomBuilder("lv", 640, 480)
                         .place("wall_obj", 100, 200)
                         .place("creeper", 100, 200 - kCreeperSize)
                         .build()});
  touching.start();
  for (int frame = 0; frame < 10; ++frame) touching.frame();
  EXPECT_NE(touching.find("creeper"), nullptr);
}

// Partly inside a wall, with the player beyond it: the creeper is removed for where it stands,
// though its step toward the player would have taken it clear of the wall.
TEST(Creeper, PartlyInAWallIsRemovedBeforeItsStepTakesItOut) {
  TestGame game({RoomBuilder("lv", 640, 480)
                     .place("wall_obj", 100, 200)
                     .place("creeper", 110, 226)  // 6 of its 16 rows inside the wall
                     .place("pl", 108, 260)       // 18 pixels below: within reach, straight down
                     .build()});
  game.start();
  game.frame_and_look([&](const Game& drawn) {
    const auto& creeper = static_cast<const Creeper&>(*drawn.room().instances()[1]);
    EXPECT_EQ(creeper.y_sp, 7) << "it chased, and made its step after its removal";
    EXPECT_FALSE(game.room().overlaps(creeper.box(), kSolid)) << "the step took it clear";
    EXPECT_FALSE(creeper.alive());
    EXPECT_EQ(draw_of(game.platform(), 1), nullptr);
  });
  EXPECT_EQ(game.last_request().type, Type::none);
}

// The creeper moves onto the player's box; the player's hazard check restarts the room once the
// creeper reaches past the player's outer 2 pixels.
TEST(Creeper, CatchingThePlayerRestartsTheRoom) {
  TestGame game({RoomBuilder("lv", 640, 480)
                     .place("pl", 200, 100)
                     .place("creeper", 200 - kCreeperSize - 10, 100)
                     .build()});
  game.start();
  int restarted_in = 0;
  for (int frame = 1; frame <= 10 && restarted_in == 0; ++frame) {
    game.frame();
    if (game.last_request().type == Type::restart) restarted_in = frame;
  }
  // After frame 2 the creeper's box overlaps the player's by 4 pixels, past its outer 2: the
  // player's next update, in frame 3, finds it.
  EXPECT_EQ(restarted_in, 3);
  EXPECT_EQ(sounds_of(game.platform().audio), std::vector<Sound>{Sound::blip});
}

// It fades in as the player approaches, drawn where its update left it: at least 30% opaque
// whenever it chases.
TEST(Creeper, FadesWithDistance) {
  // Room 640 wide: the opacity is 1 - 7 x gap / 640.
  const struct {
    int gap;  // as the frame begins
    double opacity;
  } cases[] = {
      {0, 1.0},
      {32, 1.0 - 7.0 * 25 / 640},  // it steps 7 nearer before its draw
      {63, 1.0 - 7.0 * 56 / 640},
      {64, 0.3},  // out of range: it stays, at the least opacity of a chasing creeper
      {80, 1.0 - 7.0 * 80 / 640},
      {92, 0.0},  // 1/7 of the width and beyond: unseen
      {300, 0.0},
  };
  for (const auto& c : cases) {
    TestGame game({RoomBuilder("lv", 640, 480)
                       .place("creeper", 100, 100)
                       .place("pl", 100 + kCreeperSize + c.gap, 100)
                       .build()});
    game.start();
    // Seen before the room change: at no gap the creeper catches the player.
    game.frame_and_look([&](const Game& drawn) {
      const auto& creeper = static_cast<const Creeper&>(*drawn.room().instances()[0]);
      EXPECT_DOUBLE_EQ(creeper.g, c.opacity) << "gap " << c.gap;
      EXPECT_DOUBLE_EQ(draw_of(game.platform(), 0)->alpha, c.opacity) << "gap " << c.gap;
      EXPECT_EQ(draw_of(game.platform(), 0)->blend, kWhite);
    });
  }
}

}  // namespace
}  // namespace nearsight::testing
