#include "level/level_loader.hpp"

// How a Tiled map becomes a room layout:
//
// - Layers are taken in file order, every kind at its own place in that order: object layers,
//   tile layers, and the layers inside group layers (depth first, as Tiled lists them). So a
//   tile layer above an object layer in the file places its instances before that layer's
//   objects, and one below places them after. Image layers place nothing.
// - Within an object layer, objects in file order; within a tile layer, tiles row by row, left
//   to right, each at (column x tilewidth, row x tileheight) of the map.
// - An object's class is its `type`, or its `class` when `type` is absent or empty. A tile's
//   class comes from its tile in an embedded tileset; a tile without one places nothing.
// - Places in messages count from 0 where they are indices: `object #3` is the fourth object of
//   its layer (used when the object has no Tiled id), `layer #1` the second layer of its list,
//   and tile rows and columns are Tiled's own tile coordinates.
// - What would need another file or a second meaning of a position is refused with a hint, not
//   guessed at: external tilesets, object templates, tile objects (placed by their bottom-left
//   corner), infinite maps, and tile data that is not CSV.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "level/json_text.hpp"
#include "level/png_size.hpp"

namespace nearsight {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr std::size_t kMaxFileBytes = std::size_t{16} * 1024 * 1024;
constexpr int kMaxGroupDepth = 32;
// Positions and room sides beyond this are typing accidents, and keeping them small means no
// arithmetic on them can overflow. Parameter values are held to it too: some fields are
// positions (the demo runner's start), and the counters that the game steps each frame (the
// boot screen's, the pulse's row, the demo's row) must not start where one more step overflows.
constexpr double kMaxCoordinate = 1'000'000;
// The flip and rotation flags Tiled keeps in a tile's top bits.
constexpr std::uint32_t kTileFlags = 0xE0000000u;

[[noreturn]] void fail(const std::string& message) { throw LevelError(message); }

// A name from the data, quoted for a message: escaped, and cut short if it is long.
std::string in_quotes(std::string_view text) {
  constexpr std::size_t kLongest = 80;
  std::string out = "\"";
  std::size_t characters = 0;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool starts_character = (c & 0xC0) != 0x80;
    if (starts_character && characters == kLongest) {
      out += "...";
      break;
    }
    if (starts_character) ++characters;
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    } else {
      out += ch;
    }
  }
  out += '"';
  return out;
}

// A JSON value as a message shows it: numbers as written, anything big only by its kind.
std::string describe(const json& value) {
  if (value.is_number() || value.is_boolean() || value.is_null()) return value.dump();
  if (value.is_string()) return "the string " + in_quotes(value.get_ref<const std::string&>());
  if (value.is_array()) return "an array";
  return "an object";
}

const json* member(const json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

bool is_whole(double value) { return std::isfinite(value) && std::floor(value) == value; }

std::string whole_text(double value) { return std::to_string(static_cast<std::int64_t>(value)); }

std::string read_file(const fs::path& path) {
  const std::string name = path.string();
  std::error_code error;
  if (fs::is_directory(path, error)) fail(name + ": is a directory, not a file");
  std::ifstream in(path, std::ios::binary);
  if (!in) fail(name + ": cannot be read");
  // Read one byte past the limit, so a file that grows or lies about its size is caught too.
  std::string text;
  char buffer[65536];
  while (in && text.size() <= kMaxFileBytes) {
    in.read(buffer, sizeof buffer);
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) fail(name + ": cannot be read");
  if (text.size() > kMaxFileBytes) fail(name + ": larger than 16 MiB, too large for level data");
  return text;
}

// The entries of `dir` with `extension`, sorted, so every run sees them in the same order.
std::vector<fs::path> list_directory(const fs::path& dir, std::string_view extension,
                                     std::string_view what) {
  std::error_code error;
  fs::directory_iterator it(dir, error);
  const auto cannot = [&] {
    fail(dir.string() + ": cannot read the " + std::string(what) +
         " directory: " + error.message());
  };
  if (error) cannot();
  std::vector<fs::path> found;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) cannot();
    if (it->path().extension() == extension) found.push_back(it->path());
  }
  if (error) cannot();
  std::sort(found.begin(), found.end());
  return found;
}

// ---- rooms.txt -----------------------------------------------------------------------------

struct ListedRoom {
  std::string name;
  int line = 0;
};

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\v\f";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kSpace);
  return text.substr(first, last - first + 1);
}

// The name becomes a file name beside rooms.txt, so only plain names: nothing that could point
// out of the level directory or mean something to a shell or a file system.
bool is_plain_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
  });
}

std::vector<ListedRoom> read_room_list(const fs::path& path) {
  const std::string file = path.string();
  const std::string text = read_file(path);
  std::string_view rest = text;
  // Some editors start a text file with a byte order mark; it is not part of the first name.
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
  std::vector<ListedRoom> rooms;
  std::map<std::string, int, std::less<>> lines;
  for (int number = 1; !rest.empty(); ++number) {
    const auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    line = trimmed(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    const std::string where = file + ": line " + std::to_string(number) + ": ";
    if (!is_plain_name(line)) {
      fail(where + "room name " + in_quotes(line) +
           " is not a plain name (letters, digits, '_' and '-' only)");
    }
    if (const auto seen = lines.find(line); seen != lines.end()) {
      fail(where + "room " + in_quotes(line) + " is listed twice (first on line " +
           std::to_string(seen->second) + ")");
    }
    lines.emplace(std::string(line), number);
    rooms.push_back({std::string(line), number});
  }
  if (rooms.empty()) fail(file + ": no rooms listed");
  if (rooms.front().name != "rom") {
    fail(file + ": line " + std::to_string(rooms.front().line) +
         ": the first room must be \"rom\", not " + in_quotes(rooms.front().name));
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

struct Tileset {
  std::uint32_t firstgid = 0;
  std::map<std::uint32_t, std::string> classes;  // local tile id -> object name; classed only
};

class MapReader {
 public:
  MapReader(std::string file, const ObjectRegistry& objects, const KnownFields& fields,
            std::map<int, std::string>& instance_owners)
      : file_(std::move(file)),
        objects_(objects),
        fields_(fields),
        instance_owners_(instance_owners) {}

  RoomLayout read(const json& map, const std::string& name) {
    room_.name = name;
    if (!map.is_object()) fail_at({}, "the map must be a JSON object, not " + describe(map));
    room_.width = side(map, "width", "tilewidth", tile_width_);
    room_.height = side(map, "height", "tileheight", tile_height_);
    read_tilesets(map);
    const json* layers = member(map, "layers");
    if (layers == nullptr) fail_at({}, "\"layers\" is missing");
    read_layers(*layers, {}, 0);
    return std::move(room_);
  }

 private:
  // `file: where: problem (layer)`, leaving out the parts that are empty.
  [[noreturn]] void fail_at(const std::string& where, const std::string& problem,
                            const std::string& layer = {}) const {
    std::string message = file_ + ": ";
    if (!where.empty()) message += where + ": ";
    message += problem;
    if (!layer.empty()) message += " (" + layer + ")";
    fail(message);
  }

  // A whole number from `min` to the coordinate limit, under `key` of `object`.
  double whole_number(const json& object, const char* key, double min, const std::string& where,
                      const std::string& layer = {}) const {
    const json* value = member(object, key);
    const std::string name = in_quotes(key);
    if (value == nullptr) fail_at(where, name + " is missing", layer);
    if (!value->is_number()) {
      fail_at(where, name + " must be a number, not " + describe(*value), layer);
    }
    const double number = value->get<double>();
    if (!is_whole(number) || number < min || number > kMaxCoordinate) {
      fail_at(where,
              name + " must be a whole number from " + whole_text(min) + " to 1000000, not " +
                  value->dump(),
              layer);
    }
    return number;
  }

  int side(const json& map, const char* count_key, const char* tile_key, int& tile) const {
    const double count = whole_number(map, count_key, 1, {});
    const double size = whole_number(map, tile_key, 1, {});
    if (count * size > kMaxCoordinate) {
      fail_at({}, "the room is too large: " + in_quotes(count_key) + " x " + in_quotes(tile_key) +
                      " is " + whole_text(count * size) + " pixels, more than 1000000");
    }
    tile = static_cast<int>(size);
    return static_cast<int>(count * size);
  }

  // `type`, or `class` when `type` is absent or empty (Tiled has written both over the years).
  std::string class_of(const json& object, const std::string& where,
                       const std::string& layer = {}) const {
    for (const char* key : {"type", "class"}) {
      const json* value = member(object, key);
      if (value == nullptr) continue;
      if (!value->is_string()) {
        fail_at(where, in_quotes(key) + " must be a string, not " + describe(*value), layer);
      }
      if (!value->get_ref<const std::string&>().empty()) return value->get<std::string>();
    }
    return {};
  }

  void read_tilesets(const json& map) {
    const json* tilesets = member(map, "tilesets");
    if (tilesets == nullptr) return;
    if (!tilesets->is_array()) {
      fail_at({}, "\"tilesets\" must be an array, not " + describe(*tilesets));
    }
    for (std::size_t i = 0; i < tilesets->size(); ++i) {
      const json& tileset = (*tilesets)[i];
      std::string where = "tileset #" + std::to_string(i);
      if (!tileset.is_object()) fail_at(where, "must be a JSON object, not " + describe(tileset));
      if (const json* name = member(tileset, "name"); name != nullptr && name->is_string()) {
        where = "tileset " + in_quotes(name->get_ref<const std::string&>());
      }
      if (const json* source = member(tileset, "source")) {
        fail_at(where, "is an external tileset (" + describe(*source) +
                           "); embed it in the map (Tiled: Map > Embed Tileset)");
      }
      Tileset read;
      read.firstgid = static_cast<std::uint32_t>(whole_number(tileset, "firstgid", 1, where));
      if (const json* tiles = member(tileset, "tiles")) {
        if (!tiles->is_array())
          fail_at(where, "\"tiles\" must be an array, not " + describe(*tiles));
        for (std::size_t t = 0; t < tiles->size(); ++t) {
          const json& tile = (*tiles)[t];
          const std::string tile_where = where + ": tile #" + std::to_string(t);
          if (!tile.is_object())
            fail_at(tile_where, "must be a JSON object, not " + describe(tile));
          const auto id = static_cast<std::uint32_t>(whole_number(tile, "id", 0, tile_where));
          std::string name = class_of(tile, tile_where);
          if (!name.empty()) read.classes[id] = std::move(name);
        }
      }
      const auto same = std::find_if(tilesets_.begin(), tilesets_.end(), [&](const Tileset& other) {
        return other.firstgid == read.firstgid;
      });
      if (same != tilesets_.end()) {
        fail_at(where, "\"firstgid\" " + std::to_string(read.firstgid) + " is used twice");
      }
      tilesets_.push_back(std::move(read));
    }
    std::sort(tilesets_.begin(), tilesets_.end(),
              [](const Tileset& a, const Tileset& b) { return a.firstgid < b.firstgid; });
  }

  void read_layers(const json& layers, const std::string& owner, int depth) {
    if (!layers.is_array()) fail_at(owner, "\"layers\" must be an array, not " + describe(layers));
    for (std::size_t i = 0; i < layers.size(); ++i) {
      const json& layer = layers[i];
      std::string label = "layer #" + std::to_string(i);
      if (!layer.is_object()) fail_at(label, "must be a JSON object, not " + describe(layer));
      if (const json* name = member(layer, "name");
          name != nullptr && name->is_string() && !name->get_ref<const std::string&>().empty()) {
        label = "layer " + in_quotes(name->get_ref<const std::string&>());
      }
      const json* type = member(layer, "type");
      if (type == nullptr || !type->is_string())
        fail_at(label, "\"type\" is missing or not a string");
      const auto& kind = type->get_ref<const std::string&>();
      if (kind == "objectgroup") {
        read_object_layer(layer, label);
      } else if (kind == "tilelayer") {
        read_tile_layer(layer, label);
      } else if (kind == "group") {
        if (depth + 1 > kMaxGroupDepth) {
          fail_at(label, "groups nested deeper than " + std::to_string(kMaxGroupDepth));
        }
        const json* inner = member(layer, "layers");
        if (inner == nullptr) fail_at(label, "\"layers\" is missing");
        read_layers(*inner, label, depth + 1);
      } else if (kind != "imagelayer") {
        fail_at(label, "unknown layer type " + in_quotes(kind));
      }
    }
  }

  void read_object_layer(const json& layer, const std::string& label) {
    const json* objects = member(layer, "objects");
    if (objects == nullptr) fail_at(label, "\"objects\" is missing");
    if (!objects->is_array())
      fail_at(label, "\"objects\" must be an array, not " + describe(*objects));
    for (std::size_t i = 0; i < objects->size(); ++i) read_object((*objects)[i], i, label);
  }

  void read_object(const json& object, std::size_t index, const std::string& layer) {
    std::string where = "object #" + std::to_string(index);
    if (!object.is_object())
      fail_at(where, "must be a JSON object, not " + describe(object), layer);
    if (const json* id = member(object, "id"); id != nullptr && id->is_number_integer()) {
      where = "object " + id->dump();
    }
    if (member(object, "template") != nullptr) {
      fail_at(where, "uses an object template; detach it (Tiled: Detach Template)", layer);
    }
    // A tile object's position is its bottom-left corner, not the top-left an instance needs.
    if (member(object, "gid") != nullptr) {
      fail_at(where, "is a tile object; place a plain object or use a tile layer", layer);
    }
    const std::string name = class_of(object, where, layer);
    if (name.empty()) fail_at(where, "has no class: set its class to an object name", layer);
    PlacedInstance placed;
    placed.type = objects_.find(name);
    if (placed.type == nullptr) fail_at(where, "unknown object class " + in_quotes(name), layer);
    placed.x = position(object, "x", where, layer);
    placed.y = position(object, "y", where, layer);
    if (const json* properties = member(object, "properties")) {
      read_properties(*properties, placed, where, layer);
    }
    room_.instances.push_back(std::move(placed));
  }

  int position(const json& object, const char* key, const std::string& where,
               const std::string& layer) const {
    const json* value = member(object, key);
    if (value == nullptr) fail_at(where, in_quotes(key) + " is missing", layer);
    if (!value->is_number()) {
      fail_at(where, in_quotes(key) + " must be a number, not " + describe(*value), layer);
    }
    const double number = value->get<double>();
    if (!is_whole(number)) {
      fail_at(where, std::string(key) + " position is not whole (" + value->dump() + ")", layer);
    }
    if (std::abs(number) > kMaxCoordinate) {
      fail_at(where,
              std::string(key) + " position " + value->dump() + " is outside -1000000 to 1000000",
              layer);
    }
    return static_cast<int>(number);
  }

  void read_properties(const json& properties, PlacedInstance& placed, const std::string& where,
                       const std::string& layer) {
    if (!properties.is_array()) {
      fail_at(where, "\"properties\" must be an array, not " + describe(properties), layer);
    }
    const FieldSet& own = fields_.own.at(placed.type);
    for (std::size_t i = 0; i < properties.size(); ++i) {
      const json& property = properties[i];
      std::string property_where = where + ": property #" + std::to_string(i);
      if (!property.is_object()) {
        fail_at(property_where, "must be a JSON object, not " + describe(property), layer);
      }
      const json* name_value = member(property, "name");
      if (name_value == nullptr || !name_value->is_string()) {
        fail_at(property_where, "\"name\" is missing or not a string", layer);
      }
      const auto& name = name_value->get_ref<const std::string&>();
      property_where = where + ": property " + in_quotes(name);
      const json* value = member(property, "value");
      if (value == nullptr) fail_at(property_where, "\"value\" is missing", layer);

      if (name == "instance") {
        read_instance_number(*value, placed, where, property_where, layer);
        continue;
      }
      if (fields_.any.find(name) == fields_.any.end()) {
        fail_at(where, "unknown parameter " + in_quotes(name), layer);
      }
      double number = 0.0;
      if (value->is_number()) {
        number = value->get<double>();
      } else if (value->is_boolean()) {
        number = value->get<bool>() ? 1.0 : 0.0;
      } else {
        fail_at(property_where, "value must be a number, not " + describe(*value), layer);
      }
      if (std::abs(number) > kMaxCoordinate) {
        fail_at(property_where, "value " + value->dump() + " is outside -1000000 to 1000000",
                layer);
      }
      if (const auto field = own.find(name);
          field != own.end() && field->second && !is_whole(number)) {
        fail_at(
            property_where,
            "is a whole-number field of " + in_quotes(placed.type->name) + ", not " + value->dump(),
            layer);
      }
      placed.parameters.push_back({name, number});
    }
  }

  void read_instance_number(const json& value, PlacedInstance& placed, const std::string& where,
                            const std::string& property_where, const std::string& layer) {
    const bool whole = value.is_number() && is_whole(value.get<double>()) &&
                       std::abs(value.get<double>()) <= 2147483647.0;
    if (!whole) {
      fail_at(property_where, "the instance number must be an integer, not " + describe(value),
              layer);
    }
    const int number = static_cast<int>(value.get<double>());
    if (placed.instance_number) {
      fail_at(property_where, "the object has two instance numbers", layer);
    }
    // Both places in full, layers included: the two objects are usually in different maps.
    const std::string place = where + (layer.empty() ? "" : " (" + layer + ")");
    const auto [it, added] = instance_owners_.emplace(number, file_ + ": " + place);
    if (!added) {
      fail_at(place,
              "instance number " + std::to_string(number) + " is already used by " + it->second);
    }
    placed.instance_number = number;
  }

  const Tileset* tileset_of(std::uint32_t gid) const {
    const auto after = std::upper_bound(
        tilesets_.begin(), tilesets_.end(), gid,
        [](std::uint32_t value, const Tileset& tileset) { return value < tileset.firstgid; });
    return after == tilesets_.begin() ? nullptr : &*std::prev(after);
  }

  void read_tile_layer(const json& layer, const std::string& label) {
    const json* data = member(layer, "data");
    if (data == nullptr && member(layer, "chunks") != nullptr) {
      fail_at(label, "infinite maps are not supported; untick Infinite in the map's properties");
    }
    if (const json* encoding = member(layer, "encoding");
        encoding != nullptr && !(encoding->is_string() && encoding->get<std::string>() == "csv")) {
      const std::string name = encoding->is_string()
                                   ? in_quotes(encoding->get_ref<const std::string&>())
                                   : describe(*encoding);
      fail_at(label,
              "tile data is encoded as " + name + "; set the layer's tile layer format to CSV");
    }
    if (data == nullptr) fail_at(label, "\"data\" is missing");
    if (!data->is_array()) fail_at(label, "\"data\" must be an array, not " + describe(*data));
    const auto columns = static_cast<std::int64_t>(whole_number(layer, "width", 0, label));
    const auto rows = static_cast<std::int64_t>(whole_number(layer, "height", 0, label));
    if (static_cast<std::int64_t>(data->size()) != columns * rows) {
      fail_at(label, "\"data\" holds " + std::to_string(data->size()) +
                         " tiles, but the layer is " + std::to_string(columns) + " x " +
                         std::to_string(rows));
    }
    for (std::size_t i = 0; i < data->size(); ++i) {
      const auto row = static_cast<std::int64_t>(i) / columns;
      const auto column = static_cast<std::int64_t>(i) % columns;
      const std::string where =
          label + ": row " + std::to_string(row) + ", column " + std::to_string(column);
      const json& tile = (*data)[i];
      const bool fits = (tile.is_number_unsigned() && tile.get<std::uint64_t>() <= 0xFFFFFFFFu) ||
                        (tile.is_number_integer() && tile.get<std::int64_t>() >= 0 &&
                         tile.get<std::int64_t>() <= 0xFFFFFFFF);
      if (!fits)
        fail_at(where, "a tile must be a whole number from 0 to 4294967295, not " + describe(tile));
      const auto gid = static_cast<std::uint32_t>(tile.get<std::uint64_t>()) & ~kTileFlags;
      if (gid == 0) continue;
      const Tileset* tileset = tileset_of(gid);
      if (tileset == nullptr) {
        fail_at(where, "tile " + std::to_string(gid) + " belongs to no tileset of the map");
      }
      const auto named = tileset->classes.find(gid - tileset->firstgid);
      if (named == tileset->classes.end()) continue;
      PlacedInstance placed;
      placed.type = objects_.find(named->second);
      if (placed.type == nullptr)
        fail_at(where, "unknown object class " + in_quotes(named->second));
      const std::int64_t x = column * tile_width_;
      const std::int64_t y = row * tile_height_;
      if (x > kMaxCoordinate || y > kMaxCoordinate) {
        fail_at(where, "the tile's position is beyond 1000000");
      }
      placed.x = static_cast<int>(x);
      placed.y = static_cast<int>(y);
      room_.instances.push_back(std::move(placed));
    }
  }

  std::string file_;
  const ObjectRegistry& objects_;
  const KnownFields& fields_;
  std::map<int, std::string>& instance_owners_;
  int tile_width_ = 0;
  int tile_height_ = 0;
  std::vector<Tileset> tilesets_;
  RoomLayout room_;
};

}  // namespace

RoomSequence load_levels(const std::filesystem::path& dir, const ObjectRegistry& objects) {
  const std::vector<fs::path> maps = list_directory(dir, ".tmj", "level");
  const fs::path list_path = dir / "rooms.txt";
  const std::vector<ListedRoom> rooms = read_room_list(list_path);

  std::set<std::string, std::less<>> listed;
  for (const ListedRoom& room : rooms) {
    const fs::path map = dir / (room.name + ".tmj");
    if (!std::binary_search(maps.begin(), maps.end(), map)) {
      fail(list_path.string() + ": line " + std::to_string(room.line) + ": room " +
           in_quotes(room.name) + " has no map " + map.string());
    }
    listed.insert(room.name);
  }
  for (const fs::path& map : maps) {
    if (listed.find(map.stem().string()) == listed.end()) {
      fail(map.string() + ": map with no room: " + in_quotes(map.stem().string()) +
           " is not listed in " + list_path.string());
    }
  }

  const KnownFields fields = collect_fields(objects);
  std::map<int, std::string> instance_owners;
  RoomSequence sequence;
  sequence.reserve(rooms.size());
  for (const ListedRoom& room : rooms) {
    const std::string file = (dir / (room.name + ".tmj")).string();
    const json map = parse_json(read_file(dir / (room.name + ".tmj")), file);
    try {
      sequence.push_back(MapReader(file, objects, fields, instance_owners).read(map, room.name));
    } catch (const json::exception& error) {
      // The reader checks every value's kind before using it, so this is only a safety net.
      fail(file + ": " + error.what());
    }
  }
  return sequence;
}

SpriteCatalog load_sprites(const std::filesystem::path& dir, const ObjectRegistry& objects) {
  std::vector<fs::path> files = list_directory(dir, ".png", "sprite");
  // By name, not by file name: "a-b.png" sorts before "a.png", but sprite "a" before "a-b".
  std::sort(files.begin(), files.end(),
            [](const fs::path& a, const fs::path& b) { return a.stem() < b.stem(); });
  // Sprites are drawn by our own tool; a broken one is made again, not mended by hand.
  const auto sprite_fault = [](const std::string& what) { fail(what + "; " + kRemakeSpriteHint); };
  SpriteCatalog catalog;
  for (const fs::path& path : files) {
    const std::string name = path.string();
    std::error_code error;
    if (fs::is_directory(path, error)) sprite_fault(name + ": is a directory, not a file");
    std::ifstream in(path, std::ios::binary);
    if (!in) sprite_fault(name + ": cannot be read");
    char head[kPngSizeBytes];
    in.read(head, sizeof head);
    if (in.bad()) sprite_fault(name + ": cannot be read");
    const PngSize size = read_png_size({head, static_cast<std::size_t>(in.gcount())});
    if (size.fault == PngFault::not_png) sprite_fault(name + ": not a PNG file");
    if (size.fault == PngFault::corrupt) {
      sprite_fault(name + ": corrupt PNG header: " + std::string(size.detail));
    }
    catalog.add(path.stem().string(), size.width, size.height);
  }
  const auto require = [&](std::string_view sprite, const std::string& what) {
    if (catalog.find(sprite)) return;
    const std::string name(sprite);
    sprite_fault((dir / (name + ".png")).string() + ": missing sprite " + what + name);
  };
  for (const ObjectType& type : objects.types()) {
    if (type.has_sprite) require(type.name, "for object ");
  }
  for (const std::string_view extra : objects.extra_sprites()) require(extra, "");
  return catalog;
}

}  // namespace nearsight
