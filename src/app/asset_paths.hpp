#pragma once
// Where the game's own assets are: beside an installed game, else in the source tree it was
// built from.

#include <filesystem>

namespace nearsight {

std::filesystem::path assets_dir();

}  // namespace nearsight
