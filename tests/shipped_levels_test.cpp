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

}  // namespace
}  // namespace nearsight::testing
