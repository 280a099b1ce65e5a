#include "level/level_loader.hpp"

// How a Tiled map becomes a room layout. What Tiled shows is what the game places; a feature
// whose meaning for the game is plain is honoured, and one that would make the game differ from
// what Tiled shows is refused with a hint, never taken silently.
//
// - Layers are taken in file order, every kind at its own place in that order: object layers,
//   tile layers, and the layers inside group layers (depth first, as Tiled lists them). So a
//   tile layer above an object layer in the file places its instances before that layer's
//   objects, and one below places them after. Image layers place nothing.
// - A hidden layer (`visible` false), with everything in it, and a hidden object place nothing:
//   Tiled does not show them, its tmxrasterizer does not draw them, and the game leaves them
//   out alike.
// - A layer's offset (`offsetx`, `offsety`, whole pixels) moves everything in it, as Tiled draws
//   it; a group's offset adds to those of the layers inside it.
// - Within an object layer, objects in file order. A plain object's `x` and `y` are its
//   instance's top-left corner. A tile object (one with a `gid`) is where Tiled draws its tile:
//   by its tileset's object alignment, which for an orthogonal map is the bottom-left corner
//   unless set otherwise, so its top-left corner is (x, y - height). It must keep its tile's size:
//   the game draws every sprite at its own size.
// - Within a tile layer, tiles row by row, left to right, each where Tiled draws it: its image's
//   bottom-left corner at its cell's bottom-left corner.
// - An object's class is its `type`, or its `class` when `type` is absent or empty, or else its
//   tile's class. A tile's class comes from its tile in an embedded tileset.
// - Per-instance parameters are the tile's custom properties and the object's own, an object's
//   own taking the place of its tile's of the same name, as Tiled shows them. A name may be
//   given once in each: each parameter sets only the fields of its own name, so once names are
//   unique the order they are applied in cannot change what they set, and Tiled's sorting of
//   them by name when it saves changes nothing. They are kept sorted by name.
// - Refused, with a hint: external tilesets and object templates (they need another file),
//   infinite maps, tile data that is not CSV, maps that are not orthogonal, rotated objects,
//   flipped tiles, polygons and polylines (their position is not a corner), and tilesets that
//   draw their tiles at an offset.
// - Places in messages count from 0 where they are indices: `object #3` is the fourth object of
//   its layer (used when the object has no Tiled id), `layer #1` the second layer of its list,
//   and tile rows and columns are Tiled's own tile coordinates.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "level/json_reading.hpp"
#include "level/json_text.hpp"
#include "level/level_files.hpp"
#include "level/limits.hpp"
#include "level/shown_text.hpp"
#include "sprite_files/png_size.hpp"
#include "text/lines.hpp"

namespace nearsight {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

[[noreturn]] void fail(const std::string& message) { throw LevelError(message); }

constexpr std::string_view kLevelData = "level data";
constexpr WholeRange kCoordinates{-kMaxCoordinate, kMaxCoordinate};
// The flip and rotation flags Tiled keeps in a tile's top bits.
constexpr std::uint32_t kTileFlags = 0xE0000000u;
constexpr WholeRange kTileValues{0, 0xFFFFFFFF};

std::string coordinate_range_text() {
  return std::to_string(-kMaxCoordinate) + " to " + std::to_string(kMaxCoordinate);
}

// ---- rooms.txt -----------------------------------------------------------------------------

struct ListedRoom {
  std::string name;
  int line = 0;
};

// The name becomes a file name beside rooms.txt, so only plain names: nothing that could point
// out of the level directory or mean something to a shell or a file system.
bool is_plain_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
  });
}

std::vector<ListedRoom> read_room_list(const fs::path& path) {
  const Place file(shown_path(path));
  const std::string list = read_level_file(path, kMaxLevelFileBytes, kLevelData);
  text::Lines lines(list);
  std::vector<ListedRoom> rooms;
  std::map<std::string, int, std::less<>> seen_on;
  std::string_view line;
  while (lines.next(line)) {
    const int number = static_cast<int>(lines.number());
    line = text::trimmed(text::before_comment(line));
    if (line.empty()) continue;
    const Place where = file.at("line " + std::to_string(number));
    if (!is_plain_name(line)) {
      where.fail("room name " + quoted_name(line) +
                 " is not a plain name (letters, digits, '_' and '-' only)");
    }
    if (const auto seen = seen_on.find(line); seen != seen_on.end()) {
      where.fail("room " + quoted_name(line) + " is listed twice (first on line " +
                 std::to_string(seen->second) + ")");
    }
    seen_on.emplace(std::string(line), number);
    rooms.push_back({std::string(line), number});
  }
  if (rooms.empty()) file.fail("no rooms listed");
  if (rooms.front().name != "rom") {
    file.at("line " + std::to_string(rooms.front().line))
        .fail("the first room must be \"rom\", not " + quoted_name(rooms.front().name));
  }
  return rooms;
}

// ---- object fields -------------------------------------------------------------------------

// Each object's own fields, and whether each holds whole numbers.
using FieldSet = std::map<std::string, bool, std::less<>>;

class FieldCollector final : public FieldVisitor {
 public:
  explicit FieldCollector(FieldSet& fields) : fields_(fields) {}
  void field(std::string_view name, int& /*value*/) override { add(name, true); }
  void field(std::string_view name, std::int64_t& /*value*/) override { add(name, true); }
  void field(std::string_view name, double& /*value*/) override { add(name, false); }

 private:
  void add(std::string_view name, bool whole) {
    const auto [it, added] = fields_.emplace(std::string(name), whole);
    if (!added) it->second = it->second || whole;
  }
  FieldSet& fields_;
};

struct KnownFields {
  // A parameter must name a field of at least one object; one naming a field its own object
  // lacks is allowed and simply changes nothing when the room is entered.
  std::set<std::string, std::less<>> any;
  std::map<const ObjectType*, FieldSet> own;
};

KnownFields collect_fields(const ObjectRegistry& objects) {
  KnownFields known;
  for (const ObjectType& type : objects.types()) {
    FieldSet& fields = known.own[&type];
    FieldCollector collector(fields);
    type.make()->visit_fields(collector);
    for (const auto& [name, whole] : fields) known.any.insert(name);
  }
  return known;
}

// ---- maps ----------------------------------------------------------------------------------

struct Offset {
  std::int64_t x = 0;
  std::int64_t y = 0;
};

struct Size {
  std::int64_t width = 0;
  std::int64_t height = 0;
};

struct TileInfo {
  std::string name;  // the object it places; empty: none
  std::vector<Parameter> parameters;
  std::optional<Size> size;  // its own image's
  std::string image;         // its picture, as the tileset names it; empty: none
  Place place{""};
};

// Where a tile object's (x, y) is on its tile, as a fraction of the tile's width and height.
struct Alignment {
  double x = 0.0;
  double y = 1.0;
};

struct Tileset {
  std::string label;  // `tileset "name"`, for messages
  std::uint32_t firstgid = 0;
  // An image collection has only the tiles it lists; a tileset cut from one image has every
  // tile up to its count, listed or not.
  bool collection = false;
  std::optional<std::int64_t> tile_count;
  std::optional<Size> tile_size;  // the tileset's own, for tiles without an image of their own
  Alignment alignment;
  std::map<std::uint32_t, TileInfo> tiles;  // by local tile id; only the tiles the map lists
};

struct TileRef {
  const Tileset* tileset = nullptr;
  const TileInfo* tile = nullptr;  // null: a tile the tileset does not list
};

class MapReader {
 public:
  // With `faults` given, a fault in one object, tile or tile of a tileset is kept there and the
  // map read on past it; without, the first fault is thrown.
  MapReader(std::string file, const ObjectRegistry& objects, const KnownFields& fields,
            std::map<int, std::string>& instance_owners, std::vector<std::string>* faults)
      : map_place_(std::move(file)),
        objects_(objects),
        fields_(fields),
        instance_owners_(instance_owners),
        faults_(faults) {}

  RoomLayout read(const json& map, const std::string& name) {
    room_.name = name;
    if (!map.is_object()) map_place_.fail("the map must be a JSON object, not " + describe(map));
    if (const auto orientation = optional_string(map, "orientation", map_place_);
        orientation && *orientation != "orthogonal") {
      map_place_.fail("the map is " + quoted_name(*orientation) +
                      "; only orthogonal maps are read (Tiled: Map > Map Properties > "
                      "Orientation)");
    }
    room_.width = side(map, "width", "tilewidth", tile_width_, columns_);
    room_.height = side(map, "height", "tileheight", tile_height_, rows_);
    if (columns_ * rows_ > kMaxMapCells) {
      map_place_.fail("the map is " + std::to_string(columns_) + " x " + std::to_string(rows_) +
                      " tiles, more than " + std::to_string(kMaxMapCells) + " cells");
    }
    read_tilesets(map);
    read_layers(array_member(map, "layers", map_place_), map_place_, 0, {});
    if (off_grid_ > 0) {
      room_.warnings.push_back(map_place_.message(
          std::to_string(off_grid_) + (off_grid_ == 1 ? " object stands" : " objects stand") +
          " off the pixel grid (" + first_off_grid_ +
          "); the game places each on its nearest whole pixel. In Tiled, View > Snapping > Snap "
          "to Pixels keeps what is placed or moved on whole pixels: move " +
          (off_grid_ == 1 ? "it" : "them") + " once with it on"));
    }
    return std::move(room_);
  }

  // Runs `read`; a fault in it is kept when faults are kept, and the map is read on, unless the
  // room is full or the map has given so many faults that reading on would only cost time.
  template <class Read>
  void keep_going(Read&& read) {
    if (faults_ == nullptr) {
      read();
      return;
    }
    try {
      read();
    } catch (const LevelError& error) {
      faults_->emplace_back(error.what());
      if (room_.instances.size() == kMaxInstancesPerRoom ||
          faults_->size() - faults_at_start_ >= kMostFaultsRead) {
        faults_->pop_back();
        throw;
      }
    }
  }

 private:
  int side(const json& map, const char* count_key, const char* tile_key, int& tile,
           std::int64_t& count) const {
    count = whole_member(map, count_key, {1, kMaxCoordinate}, map_place_);
    const std::int64_t size = whole_member(map, tile_key, {1, kMaxCoordinate}, map_place_);
    if (count * size > kMaxCoordinate) {
      map_place_.fail("the room is too large: " + quoted_name(count_key) + " x " +
                      quoted_name(tile_key) + " is " + std::to_string(count * size) +
                      " pixels, more than " + std::to_string(kMaxCoordinate));
    }
    tile = static_cast<int>(size);
    return static_cast<int>(count * size);
  }

  // `type`, or `class` when `type` is absent or empty (Tiled has written both over the years).
  static std::string class_of(const json& item, const Place& place) {
    for (const char* key : {"type", "class"}) {
      const auto name = optional_string(item, key, place);
      if (name && !name->empty()) return *name;
    }
    return {};
  }

  // A custom property's value as a number, held to the coordinate limit.
  static double property_number(const json& value, const Place& place) {
    double number = 0.0;
    if (value.is_number()) {
      number = value.get<double>();
    } else if (value.is_boolean()) {
      number = value.get<bool>() ? 1.0 : 0.0;
    } else {
      place.fail("value must be a number, not " + describe(value));
    }
    if (std::abs(number) > static_cast<double>(kMaxCoordinate)) {
      place.fail("value " + value.dump() + " is outside " + coordinate_range_text());
    }
    return number;
  }

  // The custom properties of an object or a tile, as parameters, each name once. `type` is the
  // object they go to, when it is known; `instance_number` takes the property `instance`, and
  // is null for a tile, where an instance number would be shared by every object of the tile.
  std::vector<Parameter> read_properties(const json& item, const ObjectType* type,
                                         std::optional<int>* instance_number, const Place& place) {
    std::vector<Parameter> parameters;
    if (member(item, "properties") == nullptr) return parameters;
    const json& properties = array_member(item, "properties", place);
    const FieldSet* own = type != nullptr ? &fields_.own.at(type) : nullptr;
    std::set<std::string, std::less<>> names;
    for (std::size_t i = 0; i < properties.size(); ++i) {
      Place property_place = place.at_property("property #" + std::to_string(i));
      const json& property = object_value(properties[i], property_place);
      const std::string& name = string_member(property, "name", property_place);
      property_place = place.at_property("property " + quoted_name(name));
      if (!names.insert(name).second) property_place.fail("is given twice");
      const json& value = required(property, "value", property_place);
      if (name == "instance") {
        if (instance_number == nullptr) {
          property_place.fail(
              "a tile cannot give an instance number: every object placed with it would "
              "share it");
        }
        *instance_number = read_instance_number(value, place, property_place);
        continue;
      }
      if (fields_.any.find(name) == fields_.any.end()) {
        place.fail("unknown parameter " + quoted_name(name));
      }
      const double number = property_number(value, property_place);
      if (type != nullptr) check_range(*type, name, number, place, property_place);
      if (own != nullptr) {
        if (const auto field = own->find(name);
            field != own->end() && field->second && !is_whole(number)) {
          property_place.fail("is a whole-number field of " + quoted_name(type->name) + ", not " +
                              value.dump());
        }
      }
      parameters.push_back({name, number});
    }
    return parameters;
  }

  // On an object whose parameters are limited, a parameter it does not take, or a value out of
  // its range, is refused: the object sets every other field itself, so Tiled would show a value
  // the game does not play.
  static void check_range(const ObjectType& type, std::string_view name, double value,
                          const Place& place, const Place& property_place) {
    if (!type.limited) return;
    const ParameterRange* range = type.parameter(name);
    if (range == nullptr) {
      std::string takes;
      for (const ParameterRange& each : type.parameters) {
        takes +=
            (takes.empty() ? "" : ", ") + std::string(each.field) + " (" + range_text(each) + ")";
      }
      place.fail(
          quoted_name(type.name) + " takes no parameter " + quoted_name(name) +
          (takes.empty() ? ", nor any other: remove it" : "; it takes " + takes + ": remove it"));
    }
    if (!range->allows(value)) {
      property_place.fail(number_text(value) + " is out of range: " + quoted_name(type.name) +
                          "'s " + std::string(name) + " is " + range_text(*range));
    }
  }

  static std::string range_text(const ParameterRange& range) {
    std::string text;
    for (int v = range.min; v <= range.max; v += range.step) {
      if (!text.empty()) text += v + range.step > range.max ? " or " : ", ";
      text += std::to_string(v);
    }
    return text;
  }

  int read_instance_number(const json& value, const Place& place, const Place& property_place) {
    const bool whole = value.is_number() && is_whole(value.get<double>()) &&
                       std::abs(value.get<double>()) <= 2147483647.0;
    if (!whole) {
      property_place.fail("the instance number must be an integer, not " + describe(value));
    }
    const int number = static_cast<int>(value.get<double>());
    // Both places in full, layers included: the two objects are usually in different maps. An
    // instance number only names an instance (the game's own levels are held to their table by
    // them); a level's parameters are its objects' own properties, so a number given twice,
    // as in a copy of a map of the pack, changes nothing the game plays.
    const auto [it, added] = instance_owners_.emplace(number, place.text());
    if (!added) {
      room_.warnings.push_back(place.text() + ": instance number " + std::to_string(number) +
                               " is also that of " + it->second +
                               "; a number only names an instance, and the game plays both: "
                               "remove the property \"instance\" from the copy");
    }
    return number;
  }

  static std::optional<Size> size_of(const json& item, const char* width_key,
                                     const char* height_key, const Place& place) {
    if (member(item, width_key) == nullptr && member(item, height_key) == nullptr) return {};
    return Size{whole_member(item, width_key, {0, kMaxCoordinate}, place),
                whole_member(item, height_key, {0, kMaxCoordinate}, place)};
  }

  static Alignment alignment_of(const json& tileset, const Place& place) {
    static const std::map<std::string, Alignment, std::less<>> kAlignments = {
        {"unspecified", {0.0, 1.0}}, {"bottomleft", {0.0, 1.0}}, {"bottom", {0.5, 1.0}},
        {"bottomright", {1.0, 1.0}}, {"left", {0.0, 0.5}},       {"center", {0.5, 0.5}},
        {"right", {1.0, 0.5}},       {"topleft", {0.0, 0.0}},    {"top", {0.5, 0.0}},
        {"topright", {1.0, 0.0}},
    };
    const auto name = optional_string(tileset, "objectalignment", place);
    if (!name) return {};
    const auto found = kAlignments.find(*name);
    if (found == kAlignments.end()) {
      place.fail("unknown object alignment " + quoted_name(*name));
    }
    return found->second;
  }

  void read_tilesets(const json& map) {
    if (member(map, "tilesets") == nullptr) return;
    const json& tilesets = array_member(map, "tilesets", map_place_);
    for (std::size_t i = 0; i < tilesets.size(); ++i) {
      std::string label = "tileset #" + std::to_string(i);
      const json& tileset = object_value(tilesets[i], map_place_.at(label));
      if (const json* name = member(tileset, "name"); name != nullptr && name->is_string()) {
        label = "tileset " + quoted_name(name->get_ref<const std::string&>());
      }
      const Place place = map_place_.at(label);
      if (const json* source = member(tileset, "source")) {
        place.fail("is an external tileset (" + describe(*source) +
                   "); embed it in the map (Tiled: Map > Embed Tileset)");
      }
      if (const json* offset = member(tileset, "tileoffset")) {
        const Place offset_place = place.at_property("\"tileoffset\"");
        const std::int64_t x = whole_member(*offset, "x", kCoordinates, offset_place);
        const std::int64_t y = whole_member(*offset, "y", kCoordinates, offset_place);
        if (x != 0 || y != 0) {
          place.fail("draws its tiles at an offset of (" + std::to_string(x) + ", " +
                     std::to_string(y) +
                     "), which the game does not; set the tileset's drawing offset to 0, 0");
        }
      }
      Tileset read;
      read.label = label;
      read.collection = member(tileset, "image") == nullptr;
      if (member(tileset, "tilecount") != nullptr) {
        read.tile_count = whole_member(tileset, "tilecount", {0, 0x1FFFFFFF}, place);
      }
      read.firstgid =
          static_cast<std::uint32_t>(whole_member(tileset, "firstgid", {1, 0x1FFFFFFF}, place));
      read.tile_size = size_of(tileset, "tilewidth", "tileheight", place);
      read.alignment = alignment_of(tileset, place);
      if (member(tileset, "tiles") != nullptr) {
        const json& tiles = array_member(tileset, "tiles", place);
        for (std::size_t t = 0; t < tiles.size(); ++t) {
          keep_going([&] {
            const Place tile_place = map_place_.at(label + ": tile #" + std::to_string(t));
            const json& tile = object_value(tiles[t], tile_place);
            const auto id =
                static_cast<std::uint32_t>(whole_member(tile, "id", {0, 0x1FFFFFFF}, tile_place));
            TileInfo info;
            info.place = tile_place;
            info.name = class_of(tile, tile_place);
            info.parameters = read_properties(tile, objects_.find(info.name), nullptr, tile_place);
            info.size = size_of(tile, "imagewidth", "imageheight", tile_place);
            if (const auto image = optional_string(tile, "image", tile_place)) info.image = *image;
            if (!read.tiles.emplace(id, std::move(info)).second) {
              tile_place.fail("tile " + std::to_string(id) + " is listed twice");
            }
          });
        }
      }
      const auto same = std::find_if(tilesets_.begin(), tilesets_.end(), [&](const Tileset& other) {
        return other.firstgid == read.firstgid;
      });
      if (same != tilesets_.end()) {
        place.fail("\"firstgid\" " + std::to_string(read.firstgid) + " is used twice");
      }
      tilesets_.push_back(std::move(read));
    }
    std::sort(tilesets_.begin(), tilesets_.end(),
              [](const Tileset& a, const Tileset& b) { return a.firstgid < b.firstgid; });
  }

  // The tile a layer cell or a tile object names, after refusing a flipped one.
  TileRef tile_of(const json& value, const char* what, const Place& place) const {
    const bool fits = (value.is_number_unsigned() && value.get<std::uint64_t>() <= 0xFFFFFFFFu) ||
                      (value.is_number_integer() && value.get<std::int64_t>() >= 0 &&
                       value.get<std::int64_t>() <= 0xFFFFFFFF);
    if (!fits) {
      place.fail(std::string(what) + " must be a whole number from " +
                 std::to_string(kTileValues.min) + " to " + std::to_string(kTileValues.max) +
                 ", not " + describe(value));
    }
    const auto raw = static_cast<std::uint32_t>(value.get<std::uint64_t>());
    const std::uint32_t gid = raw & ~kTileFlags;
    if (gid == 0) return {};
    if ((raw & kTileFlags) != 0) {
      place.fail("tile " + std::to_string(gid) +
                 " is flipped or rotated; the game draws every sprite as it is: flip or rotate "
                 "it back in Tiled");
    }
    const auto after = std::upper_bound(
        tilesets_.begin(), tilesets_.end(), gid,
        [](std::uint32_t id, const Tileset& tileset) { return id < tileset.firstgid; });
    if (after == tilesets_.begin()) {
      place.fail("tile " + std::to_string(gid) + " belongs to no tileset of the map");
    }
    const Tileset& tileset = *std::prev(after);
    const std::uint32_t id = gid - tileset.firstgid;
    const auto tile = tileset.tiles.find(id);
    const bool listed = tile != tileset.tiles.end();
    if ((tileset.collection && !listed) || (!tileset.collection && tileset.tile_count &&
                                            static_cast<std::int64_t>(id) >= *tileset.tile_count)) {
      place.fail("tile " + std::to_string(gid) + " is not in the " + tileset.label);
    }
    return {&tileset, listed ? &tile->second : nullptr};
  }

  static std::optional<Size> shown_size(const TileRef& ref) {
    if (ref.tile != nullptr && ref.tile->size) return ref.tile->size;
    return ref.tileset->tile_size;
  }

  void read_layers(const json& layers, const Place& owner, int depth, Offset offset) {
    if (!layers.is_array()) owner.fail("\"layers\" must be an array, not " + describe(layers));
    for (std::size_t i = 0; i < layers.size(); ++i) {
      std::string label = "layer #" + std::to_string(i);
      const json& layer = object_value(layers[i], map_place_.at(label));
      if (const json* name = member(layer, "name");
          name != nullptr && name->is_string() && !name->get_ref<const std::string&>().empty()) {
        label = "layer " + quoted_name(name->get_ref<const std::string&>());
      }
      const Place place = map_place_.at(label);
      const std::string& kind = string_member(layer, "type", place);
      if (!optional_bool(layer, "visible", true, place)) continue;
      const Offset here{offset.x + optional_whole(layer, "offsetx", kCoordinates, 0, place),
                        offset.y + optional_whole(layer, "offsety", kCoordinates, 0, place)};
      const Place inside = map_place_.in_layer(label);
      if (kind == "objectgroup") {
        const json& objects = array_member(layer, "objects", place);
        for (std::size_t o = 0; o < objects.size(); ++o) {
          keep_going([&] { read_object(objects[o], o, inside, here); });
        }
      } else if (kind == "tilelayer") {
        read_tile_layer(layer, place, inside, here);
      } else if (kind == "group") {
        if (depth + 1 > kMaxGroupDepth) {
          place.fail("groups nested deeper than " + std::to_string(kMaxGroupDepth));
        }
        read_layers(required(layer, "layers", place), place, depth + 1, here);
      } else if (kind != "imagelayer") {
        place.fail("unknown layer type " + quoted_name(kind));
      }
    }
  }

  void add(PlacedInstance placed, const Place& place) {
    if (room_.instances.size() == kMaxInstancesPerRoom) {
      place.fail("the room places more than " + std::to_string(kMaxInstancesPerRoom) +
                 " instances");
    }
    room_.instances.push_back(std::move(placed));
  }

  // A number as the map would write it: whole ones without a fraction.
  static std::string number_text(double value) {
    if (is_whole(value) && std::abs(value) < 1e15) {
      return std::to_string(static_cast<std::int64_t>(value));
    }
    return json(value).dump();
  }

  // A position within the coordinate limit, on its nearest whole pixel as Tiled's snapping puts
  // it (a half up); the map's warning counts those that were not whole.
  std::int64_t position(double value, const char* axis, const Place& place) {
    if (std::abs(value) > static_cast<double>(kMaxCoordinate)) {
      place.fail(std::string(axis) + " position " + number_text(value) + " is outside " +
                 coordinate_range_text());
    }
    if (is_whole(value)) return static_cast<std::int64_t>(value);
    if (off_grid_at_ != place.text()) {
      off_grid_at_ = place.text();
      if (off_grid_++ == 0) {
        // The place without its file, which the warning names first.
        std::string item = place.text();
        const std::string file = map_place_.file() + ": ";
        if (item.rfind(file, 0) == 0) item.erase(0, file.size());
        first_off_grid_ = "the first, " + item + ", at " + axis + " " + number_text(value);
      }
    }
    return static_cast<std::int64_t>(std::floor(value + 0.5));
  }

  void read_object(const json& object, std::size_t index, const Place& layer, Offset offset) {
    Place place = layer.at("object #" + std::to_string(index));
    object_value(object, place);
    if (const json* id = member(object, "id"); id != nullptr && id->is_number_integer()) {
      place = layer.at("object " + id->dump());
    }
    if (!optional_bool(object, "visible", true, place)) return;
    if (member(object, "template") != nullptr) {
      place.fail("uses an object template; detach it (Tiled: Detach Template)");
    }
    for (const char* shape : {"polygon", "polyline"}) {
      if (member(object, shape) != nullptr) {
        place.fail("is a " + std::string(shape) +
                   ", whose position is not a corner; place a rectangle, a point or a tile");
      }
    }
    if (member(object, "rotation") != nullptr) {
      const double rotation = number_member(object, "rotation", place);
      if (rotation != 0.0) {
        place.fail("is rotated by " + member(object, "rotation")->dump() +
                   " degrees; the game draws every sprite upright: set its rotation to 0");
      }
    }
    TileRef tile;
    if (const json* gid = member(object, "gid")) {
      tile = tile_of(*gid, "\"gid\"", place);
      if (tile.tileset == nullptr) place.fail("\"gid\" 0 is no tile");
    }
    std::string name = class_of(object, place);
    if (name.empty() && tile.tile != nullptr) name = tile.tile->name;
    if (name.empty()) place.fail("has no class: set its class to an object name");
    PlacedInstance placed;
    placed.type = objects_.find(name);
    if (placed.type == nullptr) place.fail("unknown object class " + quoted_name(name));
    double x = number_member(object, "x", place);
    double y = number_member(object, "y", place);
    if (tile.tileset != nullptr) {
      const std::optional<Size> size = shown_size(tile);
      if (!size) {
        place.fail("its tile has no size: give its tileset a tile width and height");
      }
      const Size shown{whole_member(object, "width", {0, kMaxCoordinate}, place),
                       whole_member(object, "height", {0, kMaxCoordinate}, place)};
      if ((shown.width != size->width || shown.height != size->height) && tile.tile != nullptr &&
          !tile.tile->size && !tile.tile->image.empty()) {
        // Tiled saves a tile without its picture's size when it cannot find the picture: the map
        // was saved away from the pack's tiles/ folder. Resetting the size would move the object.
        place.fail("its tile " + quoted_name(tile.tile->image) +
                   " has lost its picture's size, so its size cannot be told: Tiled saved the "
                   "map where it could not find the picture. Save the map in the pack's folder, "
                   "beside tiles/, or run nearsight-make-tiled on the pack; Reset Tile Size "
                   "would move the object");
      }
      if (shown.width != size->width || shown.height != size->height) {
        place.fail("is shown " + std::to_string(shown.width) + " x " +
                   std::to_string(shown.height) + ", but its tile is " +
                   std::to_string(size->width) + " x " + std::to_string(size->height) +
                   "; the game draws its sprite at its own size (Tiled: Reset Tile Size)");
      }
      x -= tile.tileset->alignment.x * static_cast<double>(size->width);
      y -= tile.tileset->alignment.y * static_cast<double>(size->height);
    }
    placed.x = static_cast<int>(position(x + static_cast<double>(offset.x), "x", place));
    placed.y = static_cast<int>(position(y + static_cast<double>(offset.y), "y", place));
    std::vector<Parameter> own =
        read_properties(object, placed.type, &placed.instance_number, place);
    if (tile.tile != nullptr) {
      check_tile_parameters(*tile.tile, placed.type);
      placed.parameters = merged(tile.tile->parameters, std::move(own));
    } else {
      placed.parameters = merged({}, std::move(own));
    }
    add(std::move(placed), place);
  }

  // A tile's parameters were read before its class was known to be an object; whole-number
  // fields are held to whole values here, where it is.
  void check_tile_parameters(const TileInfo& tile, const ObjectType* type) const {
    const FieldSet& own = fields_.own.at(type);
    for (const Parameter& parameter : tile.parameters) {
      check_range(*type, parameter.field, parameter.value, tile.place,
                  tile.place.at_property("property " + quoted_name(parameter.field)));
      const auto field = own.find(parameter.field);
      if (field != own.end() && field->second && !is_whole(parameter.value)) {
        tile.place.at_property("property " + quoted_name(parameter.field))
            .fail("is a whole-number field of " + quoted_name(type->name) + ", not " +
                  number_text(parameter.value));
      }
    }
  }

  // The tile's parameters with the object's own in place of those of the same name, by name.
  static std::vector<Parameter> merged(std::vector<Parameter> base, std::vector<Parameter> own) {
    for (Parameter& parameter : own) {
      const auto same = std::find_if(base.begin(), base.end(), [&](const Parameter& other) {
        return other.field == parameter.field;
      });
      if (same != base.end()) {
        *same = std::move(parameter);
      } else {
        base.push_back(std::move(parameter));
      }
    }
    std::sort(base.begin(), base.end(),
              [](const Parameter& a, const Parameter& b) { return a.field < b.field; });
    return base;
  }

  void read_tile_layer(const json& layer, const Place& place, const Place& inside, Offset offset) {
    const json* data = member(layer, "data");
    if (data == nullptr && member(layer, "chunks") != nullptr) {
      place.fail("infinite maps are not supported; untick Infinite in the map's properties");
    }
    if (const json* encoding = member(layer, "encoding");
        encoding != nullptr && !(encoding->is_string() && encoding->get<std::string>() == "csv")) {
      const std::string name = encoding->is_string()
                                   ? quoted_name(encoding->get_ref<const std::string&>())
                                   : describe(*encoding);
      place.fail("tile data is encoded as " + name + "; set the layer's tile layer format to CSV");
    }
    const json& tiles = array_member(layer, "data", place);
    const std::int64_t columns = whole_member(layer, "width", {0, kMaxCoordinate}, place);
    const std::int64_t rows = whole_member(layer, "height", {0, kMaxCoordinate}, place);
    if (columns * rows > kMaxMapCells) {
      place.fail("the layer is " + std::to_string(columns) + " x " + std::to_string(rows) +
                 " tiles, more than " + std::to_string(kMaxMapCells) + " cells");
    }
    if (static_cast<std::int64_t>(tiles.size()) != columns * rows) {
      place.fail("\"data\" holds " + std::to_string(tiles.size()) + " tiles, but the layer is " +
                 std::to_string(columns) + " x " + std::to_string(rows));
    }
    for (std::size_t i = 0; i < tiles.size(); ++i) {
      keep_going([&] { read_cell(tiles[i], i, columns, inside, offset); });
    }
  }

  void read_cell(const json& value, std::size_t i, std::int64_t columns, const Place& inside,
                 Offset offset) {
    const auto row = static_cast<std::int64_t>(i) / columns;
    const auto column = static_cast<std::int64_t>(i) % columns;
    const Place cell = inside.at_cell(row, column);
    const TileRef tile = tile_of(value, "a tile", cell);
    if (tile.tile == nullptr || tile.tile->name.empty()) return;
    PlacedInstance placed;
    placed.type = objects_.find(tile.tile->name);
    if (placed.type == nullptr) cell.fail("unknown object class " + quoted_name(tile.tile->name));
    check_tile_parameters(*tile.tile, placed.type);
    const std::int64_t height = shown_size(tile).value_or(Size{0, tile_height_}).height;
    const std::int64_t x = column * tile_width_ + offset.x;
    const std::int64_t y = (row + 1) * tile_height_ - height + offset.y;
    if (std::max(std::abs(x), std::abs(y)) > kMaxCoordinate) {
      cell.fail("the tile's position is beyond " + std::to_string(kMaxCoordinate));
    }
    placed.x = static_cast<int>(x);
    placed.y = static_cast<int>(y);
    placed.parameters = merged(tile.tile->parameters, {});
    add(std::move(placed), cell);
  }

  // A map read on past this many faults would only take longer to say what it says already.
  static constexpr std::size_t kMostFaultsRead = 1000;

  Place map_place_;
  const ObjectRegistry& objects_;
  const KnownFields& fields_;
  std::map<int, std::string>& instance_owners_;
  std::vector<std::string>* faults_;
  std::size_t faults_at_start_ = faults_ != nullptr ? faults_->size() : 0;
  // Objects off the pixel grid, the first of them, and the last one counted.
  int off_grid_ = 0;
  std::string first_off_grid_;
  std::string off_grid_at_;
  int tile_width_ = 0;
  int tile_height_ = 0;
  std::int64_t columns_ = 0;
  std::int64_t rows_ = 0;
  std::vector<Tileset> tilesets_;
  RoomLayout room_;
};

// The rooms a pack may leave out, to play the game's own: the boot screen, the title and the
// completion screen, which a pack of levels has no need to change.
bool is_screen(std::string_view name) { return name == "rom" || name == "title" || name == "end"; }

// Loads a level directory, stopping at the first fault or, for a check, going on past every
// fault it can.
class DirectoryLoader {
 public:
  DirectoryLoader(const fs::path& dir, const ObjectRegistry& objects, const LoadOptions& options,
                  bool keep_going)
      : dir_(dir), objects_(objects), options_(options), keep_going_(keep_going) {}

  LevelCheck load() {
    LevelCheck check;
    const std::vector<fs::path> maps = list_directory(dir_, ".tmj", "level");
    const fs::path list_path = dir_ / "rooms.txt";
    const std::vector<ListedRoom> rooms = read_room_list(list_path);

    std::set<std::string, std::less<>> listed;
    std::vector<std::pair<const ListedRoom*, fs::path>> present;
    for (const ListedRoom& room : rooms) {
      listed.insert(room.name);
      const fs::path map = dir_ / (room.name + ".tmj");
      if (std::binary_search(maps.begin(), maps.end(), map)) {
        present.emplace_back(&room, map);
        continue;
      }
      if (const auto own = game_screen(room.name)) {
        present.emplace_back(&room, *own);
        continue;
      }
      report(check,
             Place(shown_path(list_path))
                 .at("line " + std::to_string(room.line))
                 .message("room " + quoted_name(room.name) + " has no map " + shown_path(map)));
    }
    std::vector<std::string> directory_warnings;
    for (const fs::path& map : maps) {
      if (listed.find(map.stem().string()) == listed.end()) {
        directory_warnings.push_back(
            Place(shown_path(map))
                .message("map with no room: " + quoted_name(map.stem().string()) +
                         " is not listed in " + shown_path(list_path) +
                         ", so it is not played: list it there to play it"));
      }
    }
    check.warnings = directory_warnings;

    const KnownFields fields = collect_fields(objects_);
    std::map<int, std::string> instance_owners;
    check.rooms.reserve(present.size());
    for (const auto& [room, path] : present) {
      const std::string file = shown_path(path);
      std::vector<std::string> faults;
      try {
        const json map = parse_json(read_level_file(path, kMaxLevelFileBytes, kLevelData), file);
        try {
          RoomLayout layout =
              MapReader(file, objects_, fields, instance_owners, keep_going_ ? &faults : nullptr)
                  .read(map, room->name);
          check.warnings.insert(check.warnings.end(), layout.warnings.begin(),
                                layout.warnings.end());
          if (faults.empty()) check.rooms.push_back(std::move(layout));
        } catch (const json::exception& error) {
          // The readers check every value's kind before using it, so this is only a safety net.
          fail(file + ": " + error.what());
        }
      } catch (const LevelError& error) {
        faults.emplace_back(error.what());
      }
      report_map(check, faults);
    }
    // What the directory warns of goes with the first room, which the game and the runner
    // show the rooms' warnings from.
    if (!check.rooms.empty()) {
      auto& first = check.rooms.front().warnings;
      first.insert(first.begin(), directory_warnings.begin(), directory_warnings.end());
    }
    return check;
  }

 private:
  // The game's own map of a screen a pack lists but leaves out.
  [[nodiscard]] std::optional<fs::path> game_screen(std::string_view name) const {
    if (options_.game_levels.empty() || !is_screen(name)) return std::nullopt;
    const fs::path own = options_.game_levels / (std::string(name) + ".tmj");
    std::error_code error;
    if (!fs::is_regular_file(own, error)) return std::nullopt;
    return own;
  }

  void report(LevelCheck& check, const std::string& problem) const {
    if (!keep_going_) fail(problem);
    check.problems.push_back(problem);
  }

  // A map's faults, at most kMostFaultsShown of them and a line saying how many more there are.
  void report_map(LevelCheck& check, const std::vector<std::string>& faults) const {
    if (faults.empty()) return;
    if (!keep_going_) fail(faults.front());
    const std::size_t shown = std::min(faults.size(), kMostFaultsShown);
    check.problems.insert(check.problems.end(), faults.begin(),
                          faults.begin() + static_cast<std::ptrdiff_t>(shown));
    if (faults.size() > shown) {
      const std::size_t more = faults.size() - shown;
      const std::string file = faults.front().substr(0, faults.front().find(": "));
      check.problems.push_back(file + ": and " + std::to_string(more) + " more fault" +
                               (more == 1 ? "" : "s") + " (" + std::to_string(faults.size()) +
                               " in all, or more where the map was read no further): mend " +
                               "these and check again");
    }
  }

  const fs::path& dir_;
  const ObjectRegistry& objects_;
  const LoadOptions& options_;
  bool keep_going_;
};

}  // namespace

RoomSequence load_levels(const std::filesystem::path& dir, const ObjectRegistry& objects,
                         const LoadOptions& options) {
  return DirectoryLoader(dir, objects, options, false).load().rooms;
}

LevelCheck check_levels(const std::filesystem::path& dir, const ObjectRegistry& objects,
                        const LoadOptions& options) {
  try {
    return DirectoryLoader(dir, objects, options, true).load();
  } catch (const LevelError& error) {
    return {{}, {error.what()}, {}};
  }
}

RoomLayout load_room(const std::filesystem::path& map, std::string_view name,
                     const ObjectRegistry& objects) {
  const std::string file = shown_path(map);
  const KnownFields fields = collect_fields(objects);
  std::map<int, std::string> instance_owners;
  const json parsed = parse_json(read_level_file(map, kMaxLevelFileBytes, kLevelData), file);
  try {
    return MapReader(file, objects, fields, instance_owners, nullptr)
        .read(parsed, std::string(name));
  } catch (const json::exception& error) {
    fail(file + ": " + error.what());
  }
}

SpriteCatalog load_sprites(const std::filesystem::path& dir, const ObjectRegistry& objects) {
  // Sprites are drawn by our own tool; a broken one is made again, not mended by hand.
  const auto sprite_fault = [](const std::string& what) { fail(what + "; " + kRemakeSpriteHint); };
  std::vector<fs::path> files = list_directory(dir, ".png", "sprite");
  // By name, not by file name: "a-b.png" sorts before "a.png", but sprite "a" before "a-b".
  std::sort(files.begin(), files.end(),
            [](const fs::path& a, const fs::path& b) { return a.stem() < b.stem(); });
  SpriteCatalog catalog;
  for (const fs::path& path : files) {
    const std::string name = shown_path(path);
    std::string head;
    try {
      head = read_file_head(path, kPngSizeBytes);
    } catch (const LevelError& error) {
      sprite_fault(error.what());
    }
    const PngSize size = read_png_size(head);
    if (size.fault == PngFault::not_png) sprite_fault(name + ": not a PNG file");
    if (size.fault == PngFault::corrupt) {
      sprite_fault(name + ": corrupt PNG header: " + std::string(size.detail));
    }
    catalog.add(path.stem().string(), size.width, size.height);
  }
  const auto require = [&](std::string_view sprite, const std::string& what) {
    if (catalog.find(sprite)) return;
    const std::string sprite_name(sprite);
    sprite_fault(shown_path(dir / (sprite_name + ".png")) + ": missing sprite " + what +
                 sprite_name);
  };
  for (const ObjectType& type : objects.types()) {
    if (type.has_sprite) require(type.name, "for object ");
  }
  for (const std::string_view extra : objects.extra_sprites()) require(extra, "");
  return catalog;
}

}  // namespace nearsight
