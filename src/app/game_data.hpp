#pragma once
// The game's levels and sprites, loaded the one way that the game, the runner, the tools, the
// tests and the benchmarks all load them: a level directory (the game's own unless given) and the
// game's own sprites, each read with the game's own objects.

#include <filesystem>
#include <optional>

#include "flow/layout.hpp"
#include "flow/sprites.hpp"

namespace nearsight {

struct GameData {
  std::filesystem::path levels_dir;  // where the rooms came from
  std::filesystem::path sprite_dir;  // where the sprites came from
  RoomSequence rooms;
  SpriteCatalog sprites;
};

// The rooms of `levels` (none: the game's own levels) and the game's sprites. A pack may leave out
// the screens (rom, title, end) to play the game's own, and each title plays the demo that fits
// its maze (app/title_demo.hpp). Throws LevelError, the rooms' faults before the sprites'.
GameData load_game_data(const std::optional<std::filesystem::path>& levels = std::nullopt);

// The game's own title room, from its level directory; an empty room when it cannot be read.
RoomLayout game_title(const std::filesystem::path& game_levels);

}  // namespace nearsight
