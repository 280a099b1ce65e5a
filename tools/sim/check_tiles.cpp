/*
 * Compares a pack's Tiled files with a table of the project's own tiles, and returns each
 * difference as a line of text. The table comes first: project_tiles reads it from the game's
 * level directory, keyed by each picture's file name, and the two checks, tile_faults for maps and
 * tileset_faults for a tileset file, take it as an argument. Both pass their tilesets through
 * compare_tileset, which compares them tile by tile. Maps also have their plain rectangles
 * measured against the sprites of the objects they name. A file that cannot be read or parsed
 * gives an empty result instead of a fault.
 */
#include "sim/check_tiles.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "level/limits.hpp"
#include "level/shown_text.hpp"

namespace nearsight::sim {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// A missing file, one over the size limit and one that does not parse all come back as nullopt, so
// callers cannot tell them apart. Binary mode keeps the count in the file's own bytes; a file of
// exactly kMaxLevelFileBytes still passes.
std::optional<json> read_json(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (text.str().size() > kMaxLevelFileBytes) return std::nullopt;
  try {
    return json::parse(text.str());
  } catch (const json::exception&) {
    return std::nullopt;
  }
}

// Tiled has saved the class under either key. An empty "type" does not end the search: with "type"
// empty and "class" set, the latter is returned. With neither, the result is empty.
std::string class_of(const json& item) {
  for (const char* key : {"type", "class"}) {
    if (item.contains(key) && item[key].is_string() && !item[key].get<std::string>().empty()) {
      return item[key].get<std::string>();
    }
  }
  return {};
}

// Booleans become 1 or 0, so true equals the number 1. A text, or a property with no value,
// becomes -1e300, which keeps its name in the map so that its presence still counts in a
// comparison. Of two properties with one name, the later stands.
std::map<std::string, double> properties_of(const json& item) {
  std::map<std::string, double> properties;
  if (!item.contains("properties") || !item["properties"].is_array()) return properties;
  for (const json& property : item["properties"]) {
    if (!property.is_object() || !property.contains("name") || !property["name"].is_string()) {
      continue;
    }
    const json& value = property.value("value", json());
    const double number = value.is_boolean() ? (value.get<bool>() ? 1.0 : 0.0)
                                             : (value.is_number() ? value.get<double>() : -1e300);
    properties[property["name"].get<std::string>()] = number;
  }
  return properties;
}

// Drops the directories, so tiles/a.png and ../other/tiles/a.png both give a.png and meet the same
// project tile.
std::string file_name(const std::string& image) { return fs::path(image).filename().string(); }

// Goes through a stream because std::to_string would print 1 as 1.000000; {a: 1, b: 0.5} reads "a
// 1, b 0.5", in order of name.
std::string properties_text(const std::map<std::string, double>& properties) {
  if (properties.empty()) return "none";
  std::string text;
  for (const auto& [name, value] : properties) {
    std::ostringstream number;
    number << value;
    text += (text.empty() ? "" : ", ") + name + " " + number.str();
  }
  return text;
}

// What is wrong with one tile of a tileset, compared with the project's tile of its picture.
void compare_tile(const json& tile, const std::string& where, const ProjectTiles& project,
                  std::vector<std::string>& faults, std::vector<std::string>& lost) {
  if (!tile.is_object() || !tile.contains("image") || !tile["image"].is_string()) return;
  const std::string image = tile["image"].get<std::string>();
  const auto found = project.find(file_name(image));
  const std::string label =
      where + ": tile " + std::to_string(tile.value("id", -1)) + " (" + quoted_name(image) + ")";
  // With no project tile of that name there is nothing to hold the rest against, so this is the
  // tile's only fault.
  if (found == project.end()) {
    faults.push_back(label +
                     " is no picture of the project's tilesets: Tiled draws it, the "
                     "game draws its own sprite; place the project's tiles instead");
    return;
  }
  const ProjectTile& own = found->second;
  const std::string type = class_of(tile);
  if (type != own.type) {
    faults.push_back(label + ": its class is " + quoted_name(type) + ", but the project's " +
                     quoted_name(own.image) + " is " + quoted_name(own.type) + ": Tiled draws a " +
                     own.type + " where the game plays " +
                     (type.empty() ? "nothing" : "a " + type));
  }
  const std::map<std::string, double> properties = properties_of(tile);
  // The maps must match exactly: a property too many or too few is a fault just as a changed value
  // is.
  if (properties != own.properties) {
    faults.push_back(label + ": its properties are " + properties_text(properties) +
                     ", but the project's tile's are " + properties_text(own.properties) +
                     ": Tiled draws the one, the game plays the other");
  }
  // At most one of these three applies to a tile, in this order. A tile without its sizes gets no
  // fault of its own here; its id goes to `lost`, for compare_tileset to report together with the
  // others.
  if (!tile.contains("imagewidth") || !tile.contains("imageheight")) {
    lost.push_back(std::to_string(tile.value("id", -1)));
  } else if (image != own.image) {
    // The lookup went by file name alone; here the whole path as written must agree, so a picture
    // found by name can still differ in its folder.
    faults.push_back(label + ": Tiled looks for the picture there, not at " +
                     quoted_name(own.image) +
                     " beside the map: save the map in the pack's "
                     "folder, beside tiles/");
  } else if (tile["imagewidth"] != own.width || tile["imageheight"] != own.height) {
    faults.push_back(label + ": its picture is " + tile["imagewidth"].dump() + " x " +
                     tile["imageheight"].dump() + ", the project's " + std::to_string(own.width) +
                     " x " + std::to_string(own.height));
  }
}

void compare_tileset(const json& tileset, const std::string& where, const ProjectTiles& project,
                     std::vector<std::string>& faults) {
  if (!tileset.is_object() || !tileset.contains("tiles") || !tileset["tiles"].is_array()) return;
  // Tiles that lost their pictures' sizes were saved so together, by a save away from tiles/.
  std::vector<std::string> lost;
  for (const json& tile : tileset["tiles"]) compare_tile(tile, where, project, faults, lost);
  if (lost.empty()) return;
  std::string ids;
  const std::size_t named = std::min<std::size_t>(lost.size(), 5);
  for (std::size_t i = 0; i < named; ++i) {
    // " and " joins the last id only when all are named: three lost tiles read "4, 7 and 9", while
    // seven read as five ids with commas, then "and 2 more" from below.
    ids += (i == 0 ? "" : i + 1 == named && named == lost.size() ? " and " : ", ") + lost[i];
  }
  if (lost.size() > named) ids += " and " + std::to_string(lost.size() - named) + " more";
  faults.push_back(where + ": " + (lost.size() == 1 ? "tile " : "tiles ") + ids +
                   (lost.size() == 1 ? " has" : " have") +
                   " lost their pictures' sizes: Tiled saved the map where it could not find "
                   "the pictures, away from the pack's tiles/ folder. Save the map in the "
                   "pack's folder, beside tiles/ (or run nearsight-make-tiled on the pack), and "
                   "do not Reset Tile Size, which would move its objects");
}

// Every object of the map's object layers, groups entered, with its layer's name.
template <class Each>
void each_object(const json& layers, const Each& each) {
  if (!layers.is_array()) return;
  for (const json& layer : layers) {
    if (!layer.is_object()) continue;
    // A group holds its children in its own "layers". Objects found there are reported with the
    // name of the layer directly holding them, not the group's.
    if (layer.contains("layers")) each_object(layer["layers"], each);
    if (!layer.contains("objects") || !layer["objects"].is_array()) continue;
    for (const json& object : layer["objects"]) {
      if (object.is_object()) each(object, layer.value("name", std::string()));
    }
  }
}

}  // namespace

ProjectTiles project_tiles(const fs::path& levels) {
  ProjectTiles tiles;
  for (const char* file : {"nearsight.tsj", "nearsight-screens.tsj"}) {
    const auto tileset = read_json(levels / file);
    // A file that fails is passed over, so the other one alone can still fill the table.
    if (!tileset || !tileset->contains("tiles") || !(*tileset)["tiles"].is_array()) continue;
    for (const json& tile : (*tileset)["tiles"]) {
      if (!tile.contains("image") || !tile["image"].is_string()) continue;
      ProjectTile own;
      own.image = tile["image"].get<std::string>();
      own.type = class_of(tile);
      own.properties = properties_of(tile);
      own.width = tile.value("imagewidth", 0);
      own.height = tile.value("imageheight", 0);
      // emplace leaves an existing entry alone, so for a picture in both files the tile of
      // nearsight.tsj, read first, is kept. The move takes effect inside emplace, after file_name
      // has read own.image.
      tiles.emplace(file_name(own.image), std::move(own));
    }
  }
  return tiles;
}

std::vector<std::string> tile_faults(const fs::path& file, const std::string& shown,
                                     const ProjectTiles& project, const ObjectRegistry& objects,
                                     const SpriteCatalog& sprites) {
  std::vector<std::string> faults;
  const auto map = read_json(file);
  if (!map || !map->is_object()) return faults;
  // An empty table would make every tile with a picture look foreign, so the tilesets are then
  // left out; the rectangles below need no table and are still checked.
  if (!project.empty() && map->contains("tilesets") && (*map)["tilesets"].is_array()) {
    for (const json& tileset : (*map)["tilesets"]) {
      // A tileset with a "source" is only a reference to another file and embeds no tiles to
      // compare.
      if (!tileset.is_object() || tileset.contains("source")) continue;
      compare_tileset(tileset, shown + ": tileset " + quoted_name(tileset.value("name", "")),
                      project, faults);
    }
  }
  // A plain rectangle places its object at its top-left corner, at the object's own size.
  const double cell_width = map->value("tilewidth", 0.0);
  const double cell_height = map->value("tileheight", 0.0);
  if (map->contains("layers")) {
    each_object((*map)["layers"], [&](const json& object, const std::string& layer) {
      // Only visible plain rectangles go on. An object with a gid is drawn from its tile's
      // picture, which the tileset comparison covers.
      if (object.contains("gid") || object.value("point", false) ||
          object.value("ellipse", false) || !object.value("visible", true)) {
        return;
      }
      const std::string name = class_of(object);
      const ObjectType* type = objects.find(name);
      // An unknown class, or one without a sprite, has no size to hold the rectangle to.
      if (type == nullptr || !type->has_sprite) return;
      const auto sprite = sprites.find(name);
      if (!sprite) return;
      const SpriteInfo& info = sprites.info(*sprite);
      // A width or height left out reads as 0, so an object with neither counts as unsized. Both
      // sides must match the same pair: with a 32 x 32 sprite and 16 x 16 cells, 32 x 32 and 16 x
      // 16 pass, but 32 x 16 is a fault.
      const double width = object.value("width", 0.0);
      const double height = object.value("height", 0.0);
      // Unsized, the sprite's size, or one cell of the map (what Tiled's grid snaps a rectangle
      // to): a mark of where the object stands. Anything else shows another thing than is played.
      if ((width == 0 && height == 0) || (width == info.width && height == info.height) ||
          (width == cell_width && height == cell_height)) {
        return;
      }
      std::ostringstream size;
      size << width << " x " << height;
      const std::string id =
          object.contains("id") ? "object " + object["id"].dump() : std::string("an object");
      faults.push_back(shown + ": " + id + ": a rectangle of " + size.str() +
                       ", but the game plays one " + name + " of " + std::to_string(info.width) +
                       " x " + std::to_string(info.height) +
                       " at its top-left corner: place it as a tile of the nearsight tileset "
                       "(Insert Tile), or make it " +
                       std::to_string(info.width) + " x " + std::to_string(info.height) +
                       " (layer " + quoted_name(layer) + ")");
    });
  }
  return faults;
}

std::vector<std::string> tileset_faults(const fs::path& file, const std::string& shown,
                                        const ProjectTiles& project) {
  std::vector<std::string> faults;
  const auto tileset = read_json(file);
  // As with maps, no table means no comparison, and a pack without this file has no faults from
  // it.
  if (!tileset || project.empty()) return faults;
  compare_tileset(*tileset, shown, project, faults);
  return faults;
}

}  // namespace nearsight::sim
