// Locked walls and keys: a key is taken by touch, once, with its sound; every locked wall of the
// room opens in the update of the frame after the last key is taken, and a restart brings keys
// and locks back.
#include <gtest/gtest.h>

#include <algorithm>

#include "objects/key.hpp"
#include "objects/wall.hpp"
#include "support/test_rooms.hpp"

namespace nearsight::testing {
namespace {

const PadState kRight{1.0, 0.0};  // 11 pixels a frame
const PadState kRestart{0.0, 0.0, false, true};

std::vector<int> drawn_ids(const RecordingPlatform& platform) {
  std::vector<int> ids;
  for (const SpriteDraw& draw : platform.canvas.sprite_draws()) ids.push_back(draw.id);
  return ids;
}

bool drawn(const RecordingPlatform& platform, int id) { return draw_of(platform, id) != nullptr; }

bool alive(TestGame& game, int id) {
  for (const auto& inst : game.room().instances()) {
    if (inst->id() == id) return inst->alive();
  }
  return false;
}

SpriteId sprite_drawn(const RecordingPlatform& platform, int id) {
  const SpriteDraw* draw = draw_of(platform, id);
  return draw == nullptr ? kNoSprite : draw->sprite;
}

// The player walks right along a corridor at y 100 and meets the first key in frame 2 and the
// second in frame 5; the locks stand out of the way, below.
//   ids: 0 player, 1 first key, 2 second key, 3 locked wall, 4 unlocked wall, 5 locked wall
RoomLayout two_key_room() {
  return RoomBuilder("lv1", 1280, 720)
      .place("pl", 100, 100)
      .place("keyObj", 140, 102)
      .place("keyObj", 170, 102)
      .place("wall_obj", 400, 400, {{"lockedd", 1}})
      .place("wall_obj", 432, 400)
      .place("wall_obj", 464, 400, {{"lockedd", 1}})
      .build();
}

TEST(LocksAndKeys, LocksOpenTheFrameAfterTheLastKeyIsTaken) {
  TestGame game({two_key_room(), RoomBuilder("end").build()});
  game.start();
  const SpriteId locked = *game.room().services().sprite_id("Locked");
  const SpriteId wall = *game.room().services().sprite_id("wall_obj");
  int first_taken = 0;
  int last_taken = 0;
  for (int frame = 1; frame <= 12 && last_taken == 0; ++frame) {
    game.frame(kRight);
    ASSERT_EQ(game.last_request().type, RoomRequest::Type::none) << "a key is neither a solid nor "
                                                                    "a hazard";
    const auto sounds = sounds_of(game.platform().audio);
    const long keysounds = std::count(sounds.begin(), sounds.end(), Sound::keysound);
    if (keysounds > 0) {
      EXPECT_EQ(keysounds, 1) << frame;
      (first_taken == 0 ? first_taken : last_taken) = frame;
    }
    // Up to and including the frame in which the last key goes, the locks stand, drawn locked.
    EXPECT_TRUE(drawn(game.platform(), 3)) << frame;
    EXPECT_TRUE(drawn(game.platform(), 5)) << frame;
    EXPECT_EQ(sprite_drawn(game.platform(), 3), locked) << frame;
    EXPECT_EQ(sprite_drawn(game.platform(), 4), wall) << frame;
  }
  ASSERT_EQ(first_taken, 2);
  ASSERT_EQ(last_taken, 5);
  EXPECT_FALSE(alive(game, 1));
  EXPECT_FALSE(alive(game, 2));
  EXPECT_TRUE(alive(game, 3)) << "a lock opens in the next frame's update, not in this one";

  game.frame(kRight);  // frame N + 1
  EXPECT_FALSE(drawn(game.platform(), 3));
  EXPECT_FALSE(drawn(game.platform(), 5));
  EXPECT_FALSE(alive(game, 3));
  EXPECT_FALSE(alive(game, 5));
  EXPECT_TRUE(drawn(game.platform(), 4)) << "an unlocked wall never removes itself";
  EXPECT_FALSE(game.room().overlaps(Box{400, 400, 32, 32}, kSolid)) << "the way is open";
  EXPECT_TRUE(game.room().overlaps(Box{432, 400, 32, 32}, kSolid));
  for (int i = 0; i < 5; ++i) game.frame();
  EXPECT_TRUE(alive(game, 4));
  EXPECT_TRUE(sounds_of(game.platform().audio).empty());
}

// An orbiting key is a key like the still one: with one of each, the locks stand until both are
// taken, and open in the frame after the second.
TEST(LocksAndKeys, AStillAndAnOrbitingKeyBothHoldTheLocks) {
  TestGame game({RoomBuilder("lv1", 1280, 720)
                     .place("pl", 300, 100)
                     .place("keyObj", 302, 102)  // taken in the first frame
                     .place("keyRot", 220, 100)  // sets off rightward, into the player
                     .place("wall_obj", 1000, 400, {{"lockedd", 1}})
                     .build(),
                 RoomBuilder("end").build()});
  game.start();
  int orbiting_taken = 0;
  for (int frame = 1; frame <= 30 && orbiting_taken == 0; ++frame) {
    game.frame();
    EXPECT_FALSE(alive(game, 1)) << frame;
    if (!alive(game, 2)) orbiting_taken = frame;
    EXPECT_TRUE(alive(game, 3)) << "frame " << frame << ": a key is left, or went this frame";
  }
  ASSERT_GT(orbiting_taken, 1) << "the orbiting key goes after the still one";
  game.frame();
  EXPECT_FALSE(alive(game, 3));
}

TEST(LocksAndKeys, ARestartBringsKeysAndLocksBack) {
  TestGame game({two_key_room(), RoomBuilder("end").build()});
  game.start();
  for (int frame = 0; frame < 6; ++frame) game.frame(kRight);
  ASSERT_FALSE(alive(game, 3));
  game.frame(kRestart);
  ASSERT_EQ(game.last_request().type, RoomRequest::Type::restart);
  for (const int id : {1, 2, 3, 5}) EXPECT_TRUE(alive(game, id)) << id;
  EXPECT_EQ(game.find<Wall>("wall_obj")->lockedd, 1);
  // The locks wait again: standing still, nothing is taken and nothing opens.
  for (int frame = 0; frame < 3; ++frame) game.frame();
  for (const int id : {1, 2, 3, 5}) EXPECT_TRUE(alive(game, id)) << id;
  // Taking only the first key changes nothing.
  game.frame(kRight);
  game.frame(kRight);
  EXPECT_FALSE(alive(game, 1));
  game.frame();
  game.frame();
  EXPECT_TRUE(alive(game, 3));
  EXPECT_TRUE(alive(game, 5));
}

// Locks with no key in the room open in their first update and are never drawn.
TEST(LocksAndKeys, LocksWithoutAKeyAreNeverDrawn) {
  TestGame game({RoomBuilder("lv1", 640, 480)
                     .place("pl", 100, 100)
                     .place("wall_obj", 200, 100, {{"lockedd", 1}})
                     .place("wall_obj", 232, 100)
                     .build(),
                 RoomBuilder("end").build()});
  game.start();
  game.frame();
  EXPECT_EQ(drawn_ids(game.platform()), (std::vector<int>{0, 2}));
  EXPECT_FALSE(alive(game, 1));
  EXPECT_TRUE(alive(game, 2));
}

// A key under two players at once is taken by the first and plays its sound once; one that the
// player stands on for many frames plays it once too.
TEST(LocksAndKeys, AKeyIsTakenOnce) {
  TestGame game({RoomBuilder("lv1", 640, 480)
                     .place("pl", 100, 100)
                     .place("pl", 104, 104)
                     .place("keyObj", 110, 110)
                     .place("wall_obj", 400, 400, {{"lockedd", 1}})
                     .build(),
                 RoomBuilder("end").build()});
  game.start();
  game.frame();
  EXPECT_EQ(sounds_of(game.platform().audio), std::vector<Sound>{Sound::keysound});
  EXPECT_FALSE(alive(game, 2));
  EXPECT_FALSE(drawn(game.platform(), 2)) << "taken in the touch step, before the draws";
  EXPECT_EQ(sprite_drawn(game.platform(), 3), *game.room().services().sprite_id("Locked"));
  for (int frame = 0; frame < 5; ++frame) {
    game.frame();
    EXPECT_TRUE(sounds_of(game.platform().audio).empty());
  }
  EXPECT_EQ(game.find("wall_obj"), nullptr);
}

// The lock sprite is shown from the first draw, keeps the wall's box, and is tinted like the wall.
TEST(LocksAndKeys, ALockedWallIsDrawnLockedAndShaded) {
  TestGame game({RoomBuilder("lv1", 2805, 480)
                     .place("pl", 100, 100)
                     .place("wall_obj", 150, 100, {{"lockedd", 1}})
                     .place("wall_obj", 150, 200)
                     .place("keyObj", 2000, 400)
                     .build(),
                 RoomBuilder("end").build()});
  game.start();
  game.frame();
  const auto& draws = game.platform().canvas.sprite_draws();
  ASSERT_EQ(draws.size(), 4u);
  EXPECT_EQ(draws[1].sprite, *game.room().services().sprite_id("Locked"));
  EXPECT_EQ(draws[1].blend, wall_ramp().row(31));  // 30 pixels away: row 1 + 30
  EXPECT_EQ(draws[2].sprite, *game.room().services().sprite_id("wall_obj"));
  EXPECT_EQ(game.room().instances()[1]->box(), (Box{150, 100, kWallSize, kWallSize}));
}

}  // namespace
}  // namespace nearsight::testing
