// The game's own level directory loads, and every room can be run.

#include <gtest/gtest.h>

#include "flow/game.hpp"
#include "level/assets.hpp"
#include "level/level_loader.hpp"
#include "objects/registry.hpp"
#include "platform/recording/recording.hpp"

namespace nearsight::testing {
namespace {

TEST(ShippedLevels, LoadAndRun) {
  const auto assets = assets_dir();
  const RoomSequence rooms = load_levels(assets / "levels", game_objects());
  const SpriteCatalog sprites = load_sprites(assets / "sprites", game_objects());
  ASSERT_GE(rooms.size(), 2u);
  EXPECT_EQ(rooms.front().name, "rom");
  RecordingPlatform platform;
  Game game(rooms, sprites, platform.platform());
  for (std::size_t i = 0; i < rooms.size(); ++i) {
    SCOPED_TRACE(rooms[i].name);
    EXPECT_GT(rooms[i].width, 0);
    EXPECT_GT(rooms[i].height, 0);
    game.start(static_cast<int>(i));
    EXPECT_EQ(game.room().instances().size(), rooms[i].instances.size());
    for (int frame = 0; frame < 10; ++frame) {
      platform.begin_frame();
      game.frame();
    }
    EXPECT_EQ(game.room().index(), static_cast<int>(i));  // nothing leaves a room by itself
  }
}

// A locked wall in a room without a key would open at once, and the lock would be for nothing.
TEST(ShippedLevels, EveryRoomWithLocksHasAKey) {
  const RoomSequence rooms = load_levels(assets_dir() / "levels", game_objects());
  int locked_rooms = 0;
  for (const RoomLayout& room : rooms) {
    bool locked = false;
    bool key = false;
    for (const PlacedInstance& placed : room.instances) {
      const std::string_view name = placed.type->name;
      if (name == "keyObj" || name == "keyRot") key = true;
      for (const Parameter& parameter : placed.parameters) {
        if (parameter.field == "lockedd" && parameter.value != 0) locked = true;
      }
    }
    EXPECT_TRUE(key || !locked) << room.name;
    locked_rooms += locked ? 1 : 0;
  }
  EXPECT_GE(locked_rooms, 1) << "some room shows the locks";
}

}  // namespace
}  // namespace nearsight::testing
