#include "app/game_data.hpp"

#include "app/asset_paths.hpp"
#include "level/level_loader.hpp"
#include "registry/registry.hpp"

namespace nearsight {

GameData load_game_data(const std::optional<std::filesystem::path>& levels) {
  const std::filesystem::path assets = assets_dir();
  GameData data;
  data.levels_dir = levels.value_or(assets / "levels");
  data.sprite_dir = assets / "sprites";
  data.rooms = load_levels(data.levels_dir, game_objects());
  data.sprites = load_sprites(data.sprite_dir, game_objects());
  return data;
}

}  // namespace nearsight
