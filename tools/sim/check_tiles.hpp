#pragma once
// Whether Tiled shows what the game plays, map by map: every tile of the tilesets a map embeds
// as the project's tileset has it (its picture where the project keeps it, its class, its
// properties, its picture's size), and every plain rectangle at the size of the object it
// places. The game plays a tile's class and properties, and draws every object at its sprite's
// size; Tiled draws the tile's picture and the rectangle as it is. Where the two part, an author
// sees one level and plays another.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "flow/object_type.hpp"
#include "flow/sprites.hpp"

namespace nearsight::sim {

// A tile of the project's tilesets, by the file name of its picture.
struct ProjectTile {
  std::string image;  // as the tileset names it: tiles/NAME.png
  std::string type;
  std::map<std::string, double> properties;
  int width = 0;
  int height = 0;
};
using ProjectTiles = std::map<std::string, ProjectTile>;

// The tiles of the project's tilesets (nearsight.tsj and nearsight-screens.tsj) in `levels`, the
// game's own level directory; empty when they cannot be read.
ProjectTiles project_tiles(const std::filesystem::path& levels);

// What is wrong with how Tiled shows the map `file` (shown as `shown`), one line a fault. A map
// that is no JSON the loader reads gives none: the loader names its faults.
std::vector<std::string> tile_faults(const std::filesystem::path& file, const std::string& shown,
                                     const ProjectTiles& project, const ObjectRegistry& objects,
                                     const SpriteCatalog& sprites);

// The same for a tileset file of the pack (its own nearsight.tsj), from which Tiled places new
// tiles.
std::vector<std::string> tileset_faults(const std::filesystem::path& file, const std::string& shown,
                                        const ProjectTiles& project);

}  // namespace nearsight::sim
