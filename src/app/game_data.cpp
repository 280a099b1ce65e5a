/*
 * Fills one GameData in order: the directories, the rooms, the demos chosen for their titles, then
 * the sprites. LevelError is caught only in game_title.
 */
#include "app/game_data.hpp"

#include "app/asset_paths.hpp"
#include "app/title_demo.hpp"
#include "level/level_loader.hpp"
#include "registry/registry.hpp"

namespace nearsight {

GameData load_game_data(const std::optional<std::filesystem::path>& levels) {
  const std::filesystem::path assets = assets_dir();
  GameData data;
  data.levels_dir = levels.value_or(assets / "levels");
  data.sprite_dir = assets / "sprites";
  // Stays the game's own directory even when `levels` names another, since both load_levels and
  // game_title are given it.
  const std::filesystem::path game_levels = assets / "levels";
  data.rooms = load_levels(data.levels_dir, game_objects(), {.game_levels = game_levels});
  choose_title_demos(data.rooms, data.levels_dir, game_title(game_levels));
  data.sprites = load_sprites(data.sprite_dir, game_objects());
  return data;
}

RoomLayout game_title(const std::filesystem::path& game_levels) {
  try {
    return load_room(game_levels / "title.tmj", "title", game_objects());
  } catch (const LevelError&) {
    // Without the game's own title no maze is the one its record was made for.
    return {};
  }
}

}  // namespace nearsight
