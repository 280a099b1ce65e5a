// The game's own level directory loads, and every room can be run.

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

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

// Boot, title, the levels, completion: each screen holds its own object, and only it; every room
// between title and completion is a level with a player.
TEST(ShippedLevels, TheRunCycle) {
  const RoomSequence rooms = load_levels(assets_dir() / "levels", game_objects());
  ASSERT_GE(rooms.size(), 4u);
  const auto only = [](const RoomLayout& room, std::string_view obj) {
    return room.instances.size() == 1 && room.instances.front().type->name == obj;
  };
  EXPECT_TRUE(only(rooms.front(), "romobj"));
  EXPECT_EQ(rooms.front().instances.front().x, 0);
  EXPECT_EQ(rooms.front().instances.front().y, 0);
  EXPECT_EQ(rooms[1].name, "title");
  // First, so that what comes after it reads the pad number it set.
  ASSERT_FALSE(rooms[1].instances.empty());
  EXPECT_EQ(rooms[1].instances.front().type->name, "startobj");
  EXPECT_TRUE(only(rooms.back(), "timerObj"));
  for (std::size_t i = 2; i + 1 < rooms.size(); ++i) {
    const auto& placed = rooms[i].instances;
    const bool player = std::any_of(placed.begin(), placed.end(),
                                    [](const PlacedInstance& p) { return p.type->name == "pl"; });
    EXPECT_TRUE(player) << rooms[i].name << " is a level without a player";
  }
  for (const RoomLayout& room : rooms) {
    EXPECT_EQ(room.width, rooms.front().width) << room.name;
    // The title room is 1280 x 800 already, the size the other rooms are being changed to.
    if (room.name != "title") {
      EXPECT_EQ(room.height, rooms.front().height) << room.name;
    }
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
