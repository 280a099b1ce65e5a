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
#if defined(NEARSIGHT_FAST_JSON)
#include "level/fast_json.hpp"
#endif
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

// Reads one map's document (either kind, see json_reading.hpp) into a room layout.
template <class Value>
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

  // Takes back the instance numbers this map claimed, after a fault: the map is to be read
  // again, by the precise reader, as if this reading had never been.
  void forget_numbers() {
    for (const int number : numbers_taken_) instance_owners_.erase(number);
    numbers_taken_.clear();
  }

  RoomLayout read(Value map, const std::string& name) {
    room_.name = name;
    if (!is_object(map)) map_place_.fail("the map must be a JSON object, not " + describe(map));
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
  int side(Value map, const char* count_key, const char* tile_key, int& tile,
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
  static std::string class_of(Value item, const Place& place) {
    for (const char* key : {"type", "class"}) {
      const auto name = optional_string(item, key, place);
      if (name && !name->empty()) return *name;
    }
    return {};
  }

  // A custom property's value as a number, held to the coordinate limit.
  static double property_number(Value value, const Place& place) {
    double number = 0.0;
    if (is_number(value)) {
      number = number_of(value);
    } else if (is_boolean(value)) {
      number = boolean_of(value) ? 1.0 : 0.0;
    } else {
      place.fail("value must be a number, not " + describe(value));
    }
    if (std::abs(number) > static_cast<double>(kMaxCoordinate)) {
      place.fail("value " + dump(value) + " is outside " + coordinate_range_text());
    }
    return number;
  }

  // The custom properties of an object or a tile, as parameters, each name once. `type` is the
  // object they go to, when it is known; `instance_number` takes the property `instance`, and
  // is null for a tile, where an instance number would be shared by every object of the tile.
  std::vector<Parameter> read_properties(Value item, const ObjectType* type,
                                         std::optional<int>* instance_number, const Place& place) {
    std::vector<Parameter> parameters;
    if (!member(item, "properties")) return parameters;
    const Value properties = array_member(item, "properties", place);
    const FieldSet* own = type != nullptr ? &fields_.own.at(type) : nullptr;
    std::set<std::string, std::less<>> names;
    std::size_t i = 0;
    for (const Value listed : items(properties)) {
      Place property_place = place.at_property("property #" + std::to_string(i++));
      const Value property = object_value(listed, property_place);
      const std::string name(string_member(property, "name", property_place));
      property_place = place.at_property("property " + quoted_name(name));
      if (!names.insert(name).second) property_place.fail("is given twice");
      const Value value = required(property, "value", property_place);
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
                              dump(value));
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

  int read_instance_number(Value value, const Place& place, const Place& property_place) {
    const bool whole = is_number(value) && is_whole(number_of(value)) &&
                       std::abs(number_of(value)) <= 2147483647.0;
    if (!whole) {
      property_place.fail("the instance number must be an integer, not " + describe(value));
    }
    const int number = static_cast<int>(number_of(value));
    // Both places in full, layers included: the two objects are usually in different maps. An
    // instance number only names an instance (the game's own levels are held to their table by
    // them); a level's parameters are its objects' own properties, so a number given twice,
    // as in a copy of a map of the pack, changes nothing the game plays.
    const auto [it, added] = instance_owners_.emplace(number, place.text());
    if (added) numbers_taken_.push_back(number);
    if (!added) {
      room_.warnings.push_back(place.text() + ": instance number " + std::to_string(number) +
                               " is also that of " + it->second +
                               "; a number only names an instance, and the game plays both: "
                               "remove the property \"instance\" from the copy");
    }
    return number;
  }

  static std::optional<Size> size_in(Value item, const char* width_key, const char* height_key,
                                     const Place& place) {
    if (!member(item, width_key) && !member(item, height_key)) return {};
    return Size{whole_member(item, width_key, {0, kMaxCoordinate}, place),
                whole_member(item, height_key, {0, kMaxCoordinate}, place)};
  }

  static Alignment alignment_of(Value tileset, const Place& place) {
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

  void read_tilesets(Value map) {
    if (!member(map, "tilesets")) return;
    const Value tilesets = array_member(map, "tilesets", map_place_);
    std::size_t i = 0;
    for (const Value listed : items(tilesets)) {
      std::string label = "tileset #" + std::to_string(i++);
      const Value tileset = object_value(listed, map_place_.at(label));
      if (const auto name = member(tileset, "name"); name && is_string(*name)) {
        label = "tileset " + quoted_name(text_of(*name));
      }
      const Place place = map_place_.at(label);
      if (const auto source = member(tileset, "source")) {
        place.fail("is an external tileset (" + describe(*source) +
                   "); embed it in the map (Tiled: Map > Embed Tileset)");
      }
      if (const auto offset = member(tileset, "tileoffset")) {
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
      read.collection = !member(tileset, "image");
      if (member(tileset, "tilecount")) {
        read.tile_count = whole_member(tileset, "tilecount", {0, 0x1FFFFFFF}, place);
      }
      read.firstgid =
          static_cast<std::uint32_t>(whole_member(tileset, "firstgid", {1, 0x1FFFFFFF}, place));
      read.tile_size = size_in(tileset, "tilewidth", "tileheight", place);
      read.alignment = alignment_of(tileset, place);
      if (member(tileset, "tiles")) {
        const Value tiles = array_member(tileset, "tiles", place);
        std::size_t t = 0;
        for (const Value listed_tile : items(tiles)) {
          const std::size_t at = t++;
          keep_going([&] {
            const Place tile_place = map_place_.at(label + ": tile #" + std::to_string(at));
            const Value tile = object_value(listed_tile, tile_place);
            const auto id =
                static_cast<std::uint32_t>(whole_member(tile, "id", {0, 0x1FFFFFFF}, tile_place));
            TileInfo info;
            info.place = tile_place;
            info.name = class_of(tile, tile_place);
            info.parameters = read_properties(tile, objects_.find(info.name), nullptr, tile_place);
            info.size = size_in(tile, "imagewidth", "imageheight", tile_place);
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
  TileRef tile_of(Value value, const char* what, const Place& place) const {
    const bool fits =
        (is_unsigned(value) && unsigned_of(value) <= 0xFFFFFFFFu) ||
        (is_integer(value) && integer_of(value) >= 0 && integer_of(value) <= 0xFFFFFFFF);
    if (!fits) {
      place.fail(std::string(what) + " must be a whole number from " +
                 std::to_string(kTileValues.min) + " to " + std::to_string(kTileValues.max) +
                 ", not " + describe(value));
    }
    const auto raw = static_cast<std::uint32_t>(unsigned_of(value));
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

  void read_layers(Value layers, const Place& owner, int depth, Offset offset) {
    if (!is_array(layers)) owner.fail("\"layers\" must be an array, not " + describe(layers));
    std::size_t i = 0;
    for (const Value listed : items(layers)) {
      std::string label = "layer #" + std::to_string(i++);
      const Value layer = object_value(listed, map_place_.at(label));
      if (const auto name = member(layer, "name");
          name && is_string(*name) && !text_of(*name).empty()) {
        label = "layer " + quoted_name(text_of(*name));
      }
      const Place place = map_place_.at(label);
      const std::string_view kind = string_member(layer, "type", place);
      if (!optional_bool(layer, "visible", true, place)) continue;
      const Offset here{offset.x + optional_whole(layer, "offsetx", kCoordinates, 0, place),
                        offset.y + optional_whole(layer, "offsety", kCoordinates, 0, place)};
      const Place inside = map_place_.in_layer(label);
      if (kind == "objectgroup") {
        const Value objects = array_member(layer, "objects", place);
        std::size_t o = 0;
        for (const Value object : items(objects)) {
          const std::size_t at = o++;
          keep_going([&] { read_object(object, at, inside, here); });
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
    return nlohmann::json(value).dump();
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

  void read_object(Value object, std::size_t index, const Place& layer, Offset offset) {
    Place place = layer.at("object #" + std::to_string(index));
    object_value(object, place);
    if (const auto id = member(object, "id"); id && is_integer(*id)) {
      place = layer.at("object " + dump(*id));
    }
    if (!optional_bool(object, "visible", true, place)) return;
    if (member(object, "template")) {
      place.fail("uses an object template; detach it (Tiled: Detach Template)");
    }
    for (const char* shape : {"polygon", "polyline"}) {
      if (member(object, shape)) {
        place.fail("is a " + std::string(shape) +
                   ", whose position is not a corner; place a rectangle, a point or a tile");
      }
    }
    if (member(object, "rotation")) {
      const double rotation = number_member(object, "rotation", place);
      if (rotation != 0.0) {
        place.fail("is rotated by " + dump(*member(object, "rotation")) +
                   " degrees; the game draws every sprite upright: set its rotation to 0");
      }
    }
    TileRef tile;
    if (const auto gid = member(object, "gid")) {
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

  void read_tile_layer(Value layer, const Place& place, const Place& inside, Offset offset) {
    if (!member(layer, "data") && member(layer, "chunks")) {
      place.fail("infinite maps are not supported; untick Infinite in the map's properties");
    }
    if (const auto encoding = member(layer, "encoding");
        encoding && !(is_string(*encoding) && text_of(*encoding) == "csv")) {
      const std::string name =
          is_string(*encoding) ? quoted_name(text_of(*encoding)) : describe(*encoding);
      place.fail("tile data is encoded as " + name + "; set the layer's tile layer format to CSV");
    }
    const Value tiles = array_member(layer, "data", place);
    const std::int64_t columns = whole_member(layer, "width", {0, kMaxCoordinate}, place);
    const std::int64_t rows = whole_member(layer, "height", {0, kMaxCoordinate}, place);
    if (columns * rows > kMaxMapCells) {
      place.fail("the layer is " + std::to_string(columns) + " x " + std::to_string(rows) +
                 " tiles, more than " + std::to_string(kMaxMapCells) + " cells");
    }
    if (static_cast<std::int64_t>(size_of(tiles)) != columns * rows) {
      place.fail("\"data\" holds " + std::to_string(size_of(tiles)) + " tiles, but the layer is " +
                 std::to_string(columns) + " x " + std::to_string(rows));
    }
    std::size_t i = 0;
    for (const Value cell : items(tiles)) {
      const std::size_t at = i++;
      keep_going([&] { read_cell(cell, at, columns, inside, offset); });
    }
  }

  void read_cell(Value value, std::size_t i, std::int64_t columns, const Place& inside,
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
  std::vector<int> numbers_taken_;  // the instance numbers this map has added to the owners
};

// The rooms a pack may leave out, to play the game's own: the boot screen, the title and the
// completion screen, which a pack of levels has no need to change.
bool is_screen(std::string_view name) { return name == "rom" || name == "title" || name == "end"; }

// Loads a level directory, stopping at the first fault or, for a check, going on past every
// fault it can: first rooms.txt and the directory's list, then each room's map in order.
class DirectoryLoader {
 public:
  DirectoryLoader(fs::path dir, const ObjectRegistry& objects, LoadOptions options, bool keep_going)
      : dir_(std::move(dir)),
        objects_(objects),
        options_(std::move(options)),
        keep_going_(keep_going) {}

  // Reads rooms.txt and lists the directory: the rooms with a map, a fault for every room
  // without one and a warning for every map without a room.
  void list() {
    const std::vector<fs::path> maps = list_directory(dir_, ".tmj", "level");
    const fs::path list_path = dir_ / "rooms.txt";
    listed_ = read_room_list(list_path);

    std::set<std::string, std::less<>> listed;
    for (const ListedRoom& room : listed_) {
      listed.insert(room.name);
      const fs::path map = dir_ / (room.name + ".tmj");
      if (std::binary_search(maps.begin(), maps.end(), map)) {
        present_.emplace_back(&room, map);
        continue;
      }
      if (const auto own = game_screen(room.name)) {
        present_.emplace_back(&room, *own);
        continue;
      }
      report(Place(shown_path(list_path))
                 .at("line " + std::to_string(room.line))
                 .message("room " + quoted_name(room.name) + " has no map " + shown_path(map)));
    }
    for (const fs::path& map : maps) {
      if (listed.find(map.stem().string()) == listed.end()) {
        directory_warnings_.push_back(
            Place(shown_path(map))
                .message("map with no room: " + quoted_name(map.stem().string()) +
                         " is not listed in " + shown_path(list_path) +
                         ", so it is not played: list it there to play it"));
      }
    }
    warnings_ = directory_warnings_;
    fields_ = collect_fields(objects_);
  }

  // The rooms with a map, in order.
  [[nodiscard]] std::size_t rooms() const { return present_.size(); }
  [[nodiscard]] const std::string& name(std::size_t room) const {
    return present_[room].first->name;
  }

  // The room's layout, read from its map, its warnings among the loading's; nothing after a
  // fault, for a check. What the directory warns of goes with the first room, which the game
  // and the runner show the rooms' warnings from.
  std::optional<RoomLayout> read(std::size_t room) {
    const auto& [listed, path] = present_[room];
    std::optional<RoomLayout> layout = read_map(path, listed->name);
    if (!layout) return std::nullopt;
    if (!first_read_) {
      first_read_ = true;
      layout->warnings.insert(layout->warnings.begin(), directory_warnings_.begin(),
                              directory_warnings_.end());
    }
    return layout;
  }

  LevelCheck load() {
    LevelCheck check;
    list();
    check.rooms.reserve(rooms());
    for (std::size_t room = 0; room < rooms(); ++room) {
      if (auto layout = read(room)) check.rooms.push_back(std::move(*layout));
    }
    check.problems = std::move(problems_);
    check.warnings = std::move(warnings_);
    return check;
  }

 private:
  std::optional<RoomLayout> read_map(const fs::path& path, const std::string& name) {
    const std::string file = shown_path(path);
    std::vector<std::string> faults;
    std::optional<RoomLayout> layout;
    try {
      const std::string text = read_level_file(path, kMaxLevelFileBytes, kLevelData);
#if defined(NEARSIGHT_FAST_JSON)
      if (options_.parsing == JsonParsing::fast_where_sure) layout = read_fast(text, file, name);
#endif
      if (layout) {
        warnings_.insert(warnings_.end(), layout->warnings.begin(), layout->warnings.end());
      } else {
        const json map = parse_json(text, file);
        try {
          RoomLayout read = MapReader<PreciseJson>(file, objects_, fields_, instance_owners_,
                                                   keep_going_ ? &faults : nullptr)
                                .read(PreciseJson(map), name);
          // Every warning of the loading, the rooms that did not load included.
          warnings_.insert(warnings_.end(), read.warnings.begin(), read.warnings.end());
          if (faults.empty()) layout = std::move(read);
        } catch (const json::exception& error) {
          // The readers check every value's kind before using it, so this is only a safety net.
          fail(file + ": " + error.what());
        }
      }
    } catch (const LevelError& error) {
      faults.emplace_back(error.what());
    }
    report_map(faults);
    if (!faults.empty()) return std::nullopt;
    return layout;
  }

#if defined(NEARSIGHT_FAST_JSON)
  // The map's room read from the fast document, or nothing: the map is then read precisely. It
  // stops at its first fault, whose message is left to the precise reading.
  std::optional<RoomLayout> read_fast(std::string_view text, const std::string& file,
                                      const std::string& name) {
    const std::optional<FastJson> map = fast_parser_.parse(text);
    if (!map) return std::nullopt;
    MapReader<FastJson> reader(file, objects_, fields_, instance_owners_, nullptr);
    try {
      return reader.read(*map, name);
    } catch (const LevelError&) {
      reader.forget_numbers();
      return std::nullopt;
    }
  }
  FastParser fast_parser_;
#endif

  // The game's own map of a screen a pack lists but leaves out.
  [[nodiscard]] std::optional<fs::path> game_screen(std::string_view name) const {
    if (options_.game_levels.empty() || !is_screen(name)) return std::nullopt;
    const fs::path own = options_.game_levels / (std::string(name) + ".tmj");
    std::error_code error;
    if (!fs::is_regular_file(own, error)) return std::nullopt;
    return own;
  }

  void report(const std::string& problem) {
    if (!keep_going_) fail(problem);
    problems_.push_back(problem);
  }

  // A map's faults, at most kMostFaultsShown of them and a line saying how many more there are.
  void report_map(const std::vector<std::string>& faults) {
    if (faults.empty()) return;
    if (!keep_going_) fail(faults.front());
    const std::size_t shown = std::min(faults.size(), kMostFaultsShown);
    problems_.insert(problems_.end(), faults.begin(),
                     faults.begin() + static_cast<std::ptrdiff_t>(shown));
    if (faults.size() > shown) {
      const std::size_t more = faults.size() - shown;
      const std::string file = faults.front().substr(0, faults.front().find(": "));
      problems_.push_back(file + ": and " + std::to_string(more) + " more fault" +
                          (more == 1 ? "" : "s") + " (" + std::to_string(faults.size()) +
                          " in all, or more where the map was read no further): mend " +
                          "these and check again");
    }
  }

  fs::path dir_;
  const ObjectRegistry& objects_;
  LoadOptions options_;
  bool keep_going_;
  std::vector<ListedRoom> listed_;
  std::vector<std::pair<const ListedRoom*, fs::path>> present_;
  std::vector<std::string> directory_warnings_;
  bool first_read_ = false;
  KnownFields fields_;
  std::map<int, std::string> instance_owners_;
  std::vector<std::string> problems_;
  std::vector<std::string> warnings_;
};

}  // namespace

struct LevelReading::State {
  State(const fs::path& dir, const ObjectRegistry& objects, const LoadOptions& options)
      : loader(std::in_place, dir, objects, options, false) {}
  // Gone once every room is read, with its buffers: the sequence lives as long as the game.
  std::optional<DirectoryLoader> loader;
  RoomSequence rooms;
  std::size_t read = 0;
};

LevelReading::LevelReading(const std::filesystem::path& dir, const ObjectRegistry& objects,
                           const LoadOptions& options)
    : state_(std::make_unique<State>(dir, objects, options)) {
  state_->loader->list();
  state_->rooms.resize(state_->loader->rooms());
  for (std::size_t room = 0; room < state_->rooms.size(); ++room) {
    state_->rooms[room].name = state_->loader->name(room);
  }
}

LevelReading::~LevelReading() = default;

bool LevelReading::done() const { return state_->read == state_->rooms.size(); }

std::size_t LevelReading::rooms_read() const { return state_->read; }

void LevelReading::read_next() {
  if (done()) return;
  // A load that stops at its first fault has a layout for every room it goes past.
  state_->rooms[state_->read] = *state_->loader->read(state_->read);
  ++state_->read;
  if (done()) state_->loader.reset();
}

void LevelReading::read_rest() {
  while (!done()) read_next();
}

RoomSequence& LevelReading::rooms() { return state_->rooms; }

RoomSequence load_levels(const std::filesystem::path& dir, const ObjectRegistry& objects,
                         const LoadOptions& options) {
  LevelReading reading(dir, objects, options);
  reading.read_rest();
  return std::move(reading.rooms());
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
    return MapReader<PreciseJson>(file, objects, fields, instance_owners, nullptr)
        .read(PreciseJson(parsed), std::string(name));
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
