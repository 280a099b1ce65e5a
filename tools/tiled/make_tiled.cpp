// Makes the Tiled project's generated files in the level directory from the game itself, so
// that Tiled shows every object as the game draws it and offers each object's parameters with
// the values the game gives them:
//
// - `tiles/NAME.png`: each object's sprite as the game draws it fully lit, with the player on
//   it: the tinted ones (walls, spikes, locks, blocks) in their near colour, the others as they
//   are. What each object draws, and in which colour, is found by running one frame of a room
//   holding it on the game's own core, not written down here a second time.
// - `nearsight.tsj` and `nearsight-screens.tsj`: the tilesets of those images, one tile an
//   object (the screens' room-sized ones in the second), each tile's class the object's name; a
//   locked wall is a tile of its own, the wall with `lockedd` 1 as a tile property, so that it is
//   placed and shown as the lock it is. A screen's controller, which draws only texts, is a tile
//   picturing its texts where it draws them.
// - `objecttypes.json`: every object as a Tiled object type, with the parameters a level may set
//   on it (only those: a field the object sets itself would show a value that does nothing),
//   each with the value it starts with, a checkbox where it is 0 or 1; and a colour for the
//   objects Tiled draws as plain shapes (the screens' controllers, which have no sprite).
//
// Every map in the directory embeds both tilesets (the loader reads no other file), and draws on
// the room's background colour; a map's copies of the tilesets are brought up to date, every
// tile it places keeping its image. With --check nothing is written: every file that differs
// from what the game gives now, and every map whose tilesets or background do not match, is
// named, and the exit status is 1.
//
//   nearsight-make-tiled assets/levels
//   nearsight-make-tiled --check assets/levels

#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/recording/recording.hpp"
#include "adapters/sdl/colours.hpp"
#include "adapters/sdl/screenshot.hpp"
#include "app/asset_paths.hpp"
#include "command_line/command_line_reader.hpp"
#include "flow/frame_input.hpp"
#include "flow/game.hpp"
#include "level/level_files.hpp"
#include "level/level_loader.hpp"
#include "registry/registry.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace nearsight;

constexpr std::string_view kTool = "nearsight-make-tiled";
constexpr std::string_view kObjectTypesFile = "objecttypes.json";
constexpr std::string_view kTileDir = "tiles";
// The room the looks are taken in: the shipped rooms' size, so that what depends on the room's
// width (the shading's distances) is as in the game.
constexpr int kRoomWidth = 1280;
constexpr int kRoomHeight = 800;
constexpr int kSpotX = 608;
constexpr int kSpotY = 384;

class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file's bytes; empty when it cannot be read.
std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A tile of the tileset: an object, with the parameters that make it look otherwise.
struct TileLook {
  std::string tile;  // the image's name
  std::string_view object;
  std::vector<Parameter> parameters;
  // What the game draws for it, lit: a sprite, or for a screen's controller its texts, which
  // it draws at places in the room rather than at its own.
  std::string sprite;
  Colour blend = kWhite;
  double alpha = 1.0;
  std::vector<DrawCall> text_calls;  // the controller's texts, naming slots of `texts`
  std::vector<RecordedText> texts;
  int width = 0;
  int height = 0;
};

// Parameters that change what an object draws: each object that draws another sprite with them
// gets a tile of its own, named by the object and the look (`wall_obj-locked`).
struct Variant {
  std::string_view look;
  std::vector<Parameter> parameters;
};

const std::vector<Variant>& variants() {
  static const std::vector<Variant> list = {{"locked", {{"lockedd", 1}}}};
  return list;
}

// The first frame of a room: what the canvas recorded of it.
constexpr DateTime kClockStart{};

void run_first_frame(const RoomSequence& rooms, const SpriteCatalog& sprites,
                     RecordingPlatform& platform) {
  Game game(rooms, sprites, platform.platform(), kClockStart);
  game.start(0);
  FrameInput input;
  input.clock = frame_clock(kClockStart, 1);
  platform.step(game, input);
}

// The object's first sprite draw in the first frame of a room holding it, a player whose box
// touches the right side of `lit_at` (so that its distance is 0 without taking or touching
// anything), and a key far off (so that a locked wall stays locked); nothing when it draws none.
std::optional<SpriteDraw> draw_in_room(const ObjectType& type,
                                       const std::vector<Parameter>& parameters, Box lit_at,
                                       const SpriteCatalog& sprites,
                                       const ObjectRegistry& objects) {
  RoomLayout room;
  room.name = "look";
  room.width = kRoomWidth;
  room.height = kRoomHeight;
  const auto place = [&](const ObjectType* what, int x, int y) {
    PlacedInstance placed;
    placed.type = what;
    placed.x = x;
    placed.y = y;
    room.instances.push_back(placed);
  };
  place(&type, kSpotX, kSpotY);
  room.instances.back().parameters = parameters;
  if (!type.make()->is(kPlayer)) place(objects.find("pl"), lit_at.x + lit_at.w, lit_at.y);
  place(objects.find("keyObj"), 0, 0);
  // Two rooms, so that a request for the next room leads somewhere.
  const RoomSequence rooms = {room, room};
  RecordingPlatform platform;
  run_first_frame(rooms, sprites, platform);
  for (const SpriteDraw& draw : platform.canvas.sprite_draws()) {
    if (draw.id == 0) return draw;
  }
  return std::nullopt;
}

// How the object is drawn lit. An object may move in its update before it draws, so the room is
// run once to see where it draws, and again with the player beside that place.
std::optional<SpriteDraw> lit_draw(const ObjectType& type, const std::vector<Parameter>& parameters,
                                   const SpriteCatalog& sprites, const ObjectRegistry& objects) {
  // The player far off the first time, so that it takes nothing the object moves onto.
  const Box far_off{0, kRoomHeight / 2, 0, 0};
  const auto first = draw_in_room(type, parameters, far_off, sprites, objects);
  if (!first) return first;
  const SpriteInfo& drawn = sprites.info(first->sprite);
  return draw_in_room(type, parameters, {first->x, first->y, drawn.width, drawn.height}, sprites,
                      objects);
}

// The texts a screen's controller draws in the first frame of a room holding only it: their
// calls in order, and the slots they name.
std::pair<std::vector<DrawCall>, std::vector<RecordedText>> frame_texts(
    const ObjectType& type, const SpriteCatalog& sprites) {
  RoomLayout room;
  room.name = "look";
  room.width = kRoomWidth;
  room.height = kRoomHeight;
  PlacedInstance placed;
  placed.type = &type;
  room.instances.push_back(placed);
  const RoomSequence rooms = {room, room};
  RecordingPlatform platform;
  run_first_frame(rooms, sprites, platform);
  std::vector<DrawCall> calls;
  for (const DrawCall& call : platform.canvas.calls()) {
    if (call.kind == DrawCall::Kind::text) calls.push_back(call);
  }
  const auto slots = platform.canvas.text_slots();
  return {std::move(calls), {slots.begin(), slots.end()}};
}

std::vector<TileLook> tile_looks(const ObjectRegistry& objects, const SpriteCatalog& sprites) {
  std::vector<TileLook> looks;
  const auto look = [&](const ObjectType& type, std::string tile, std::vector<Parameter> params) {
    const auto draw = lit_draw(type, params, sprites, objects);
    if (!draw) return false;
    const SpriteInfo& info = sprites.info(draw->sprite);
    looks.push_back({std::move(tile),
                     type.name,
                     std::move(params),
                     info.name,
                     draw->blend,
                     draw->alpha,
                     {},
                     {},
                     info.width,
                     info.height});
    return true;
  };
  for (const ObjectType& type : objects.types()) {
    if (!type.has_sprite) {
      auto [calls, texts] = frame_texts(type, sprites);
      if (!calls.empty()) {
        looks.push_back({std::string(type.name),
                         type.name,
                         {},
                         {},
                         kWhite,
                         1.0,
                         std::move(calls),
                         std::move(texts),
                         kRoomWidth,
                         kRoomHeight});
      }
      continue;
    }
    if (!look(type, std::string(type.name), {})) continue;
    const std::string plain = looks.back().sprite;
    for (const Variant& variant : variants()) {
      if (look(type, std::string(type.name) + "-" + std::string(variant.look),
               variant.parameters) &&
          looks.back().sprite == plain) {
        looks.pop_back();
      }
    }
  }
  return looks;
}

// ---- pictures ------------------------------------------------------------------------------

struct SurfaceFree {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

// A screen controller's texts as the game's own canvas draws them, over the whole room, and
// nothing else: where the room's background shows, the picture is clear.
Surface text_picture(const fs::path& sprite_dir, const SpriteCatalog& sprites,
                     const TileLook& look) {
  const RecordedFrame frame{look.width, look.height, look.text_calls, look.texts};
  const auto drawn = render_frame(frame, sprites, sprite_dir);
  Surface rgba(SDL_ConvertSurfaceFormat(drawn.get(), SDL_PIXELFORMAT_RGBA32, 0));
  if (!rgba) throw ToolError(std::string("cannot convert the texts' picture: ") + SDL_GetError());
  for (int y = 0; y < rgba->h; ++y) {
    auto* row = static_cast<Uint8*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch;
    for (int x = 0; x < rgba->w; ++x) {
      Uint8* pixel = row + static_cast<std::ptrdiff_t>(x) * 4;
      if (pixel[0] == kRoomBackground.r && pixel[1] == kRoomBackground.g &&
          pixel[2] == kRoomBackground.b) {
        pixel[0] = pixel[1] = pixel[2] = pixel[3] = 0;
      }
    }
  }
  return rgba;
}

// The sprite as the game draws it: each pixel's colour multiplied by the blend colour, as the
// renderer's colour modulation does, and its alpha by the opacity.
Surface lit_sprite(const fs::path& sprite_dir, const SpriteCatalog& sprites, const TileLook& look) {
  if (look.sprite.empty()) return text_picture(sprite_dir, sprites, look);
  const fs::path file = sprite_dir / (look.sprite + ".png");
  Surface loaded(IMG_Load(file.c_str()));
  if (!loaded) throw ToolError(file.string() + ": " + IMG_GetError());
  Surface rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
  if (!rgba) throw ToolError(file.string() + ": " + SDL_GetError());
  const auto scale = [](int value, int by) { return static_cast<Uint8>((value * by + 127) / 255); };
  const int alpha = static_cast<int>(look.alpha * 255.0 + 0.5);
  for (int y = 0; y < rgba->h; ++y) {
    auto* row = static_cast<Uint8*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch;
    for (int x = 0; x < rgba->w; ++x) {
      Uint8* pixel = row + static_cast<std::ptrdiff_t>(x) * 4;
      pixel[0] = scale(pixel[0], look.blend.r);
      pixel[1] = scale(pixel[1], look.blend.g);
      pixel[2] = scale(pixel[2], look.blend.b);
      pixel[3] = scale(pixel[3], alpha);
    }
  }
  return rgba;
}

// The average colour of the picture's pixels, weighted by their alpha: a colour for the object
// type that Tiled shows beside it.
Colour average_colour(SDL_Surface* surface) {
  double sum[3] = {0, 0, 0};
  double weight = 0;
  for (int y = 0; y < surface->h; ++y) {
    const auto* row = static_cast<const Uint8*>(surface->pixels) +
                      static_cast<std::ptrdiff_t>(y) * surface->pitch;
    for (int x = 0; x < surface->w; ++x) {
      const Uint8* pixel = row + static_cast<std::ptrdiff_t>(x) * 4;
      for (int c = 0; c < 3; ++c) sum[c] += pixel[c] * pixel[3];
      weight += pixel[3];
    }
  }
  if (weight == 0) return kWhite;
  const auto channel = [&](int c) { return static_cast<std::uint8_t>(sum[c] / weight + 0.5); };
  return {channel(0), channel(1), channel(2)};
}

std::string colour_text(Colour colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.r, colour.g, colour.b);
  return text;
}

// ---- object types --------------------------------------------------------------------------

// Every field an object names to level data, with the value a new instance holds.
class FieldReader final : public FieldVisitor {
 public:
  void field(std::string_view name, int& value) override { add(name, "int", value); }
  void field(std::string_view name, std::int64_t& value) override { add(name, "int", value); }
  void field(std::string_view name, double& value) override { add(name, "float", value); }
  [[nodiscard]] json properties() const {
    json list = json::array();
    for (const auto& [name, property] : fields_) list.push_back(property);
    return list;
  }

 private:
  void add(std::string_view name, const char* type, json value) {
    fields_.emplace(std::string(name),
                    json{{"name", std::string(name)}, {"type", type}, {"value", std::move(value)}});
  }
  std::map<std::string, json> fields_;  // by name, as Tiled lists them
};

// What Tiled's Properties view offers for an object: the parameters a level may set on it, with
// the values the game starts it with, and no field that the object sets itself (its speed, this
// frame's step, the last draw's shade), which would show a value that does nothing. A parameter
// of 0 or 1 is a checkbox, so that Tiled offers no other value; the others (a direction, -1 or
// 1) are held to their range by the loader, which names it.
json offered_properties(const ObjectType& type) {
  FieldReader reader;
  type.make()->visit_fields(reader);
  const json fields = reader.properties();
  if (!type.limited) return fields;
  json list = json::array();
  for (const json& field : fields) {
    const ParameterRange* range = type.parameter(field["name"].get<std::string>());
    if (range == nullptr) continue;
    json offered = field;
    if (range->min == 0 && range->max == 1) {
      offered["type"] = "bool";
      offered["value"] = field["value"].get<double>() != 0.0;
    }
    list.push_back(offered);
  }
  return list;
}

json property_list(const std::vector<Parameter>& parameters, const ObjectType& type) {
  // Typed as the object's own field is.
  FieldReader reader;
  type.make()->visit_fields(reader);
  const json fields = reader.properties();
  json list = json::array();
  for (const Parameter& parameter : parameters) {
    std::string kind = "float";
    for (const json& field : fields) {
      if (field["name"] == parameter.field) kind = field["type"];
    }
    json value = parameter.value;
    if (kind == "int") value = static_cast<std::int64_t>(parameter.value);
    list.push_back({{"name", parameter.field}, {"type", kind}, {"value", value}});
  }
  return list;
}

// ---- the files -----------------------------------------------------------------------------

// The tilesets, in the order every map embeds them. Tiled's tileset view lays a tileset out in
// cells of its largest tile, so the screens' room-sized pictures have one of their own, and the
// objects a level is built of stay at their size.
struct TilesetKind {
  std::string_view name;
  std::string_view file;
  bool large;  // tiles larger than a cell of the maps
};
constexpr TilesetKind kTilesets[] = {{"nearsight", "nearsight.tsj", false},
                                     {"nearsight-screens", "nearsight-screens.tsj", true}};
constexpr int kMapCell = 32;

struct Made {
  json object_types = json::array();
  std::vector<json> tilesets;            // as kTilesets
  std::map<std::string, Surface> tiles;  // by file name
};

// The tile ids of a tileset as it is, by image: a map names its tiles by id, so a tile keeps
// its id from one making to the next, and a new one takes the next free id.
std::map<std::string, std::size_t> kept_ids(const fs::path& tileset_file) {
  std::map<std::string, std::size_t> ids;
  try {
    const json tileset = json::parse(read_text(tileset_file));
    for (const json& tile : tileset.at("tiles")) {
      ids.emplace(tile.at("image").get<std::string>(), tile.at("id").get<std::size_t>());
    }
  } catch (const json::exception&) {
    // No tileset yet, or one beyond reading: every tile is new.
  }
  return ids;
}

// One tileset being made: its tiles by id.
struct TilesetMaker {
  std::map<std::string, std::size_t> ids;
  std::size_t next_id = 0;
  std::map<std::size_t, json> tiles;
  int widest = 0;
  int tallest = 0;

  explicit TilesetMaker(const fs::path& file) : ids(kept_ids(file)) {
    for (const auto& [image, id] : ids) next_id = std::max(next_id, id + 1);
  }
  void add(json tile, int width, int height) {
    const auto [known, added] = ids.emplace(tile["image"].get<std::string>(), next_id);
    if (added) ++next_id;
    tile["id"] = known->second;
    tiles.emplace(known->second, std::move(tile));
    widest = std::max(widest, width);
    tallest = std::max(tallest, height);
  }
  [[nodiscard]] json tileset(std::string_view name) const {
    json list = json::array();
    for (const auto& [id, tile] : tiles) list.push_back(tile);
    return {{"columns", 0},
            {"grid", {{"height", 1}, {"orientation", "orthogonal"}, {"width", 1}}},
            {"margin", 0},
            {"name", std::string(name)},
            {"spacing", 0},
            {"tilecount", tiles.size()},
            {"tileheight", tallest},
            {"tilewidth", widest},
            {"tiles", list},
            {"type", "tileset"}};
  }
};

Made make_project(const fs::path& sprite_dir, const fs::path& levels) {
  const ObjectRegistry& objects = game_objects();
  const SpriteCatalog sprites = load_sprites(sprite_dir, objects);
  Made made;
  std::map<std::string_view, Colour> colours;
  std::vector<TilesetMaker> makers;
  for (const TilesetKind& kind : kTilesets) makers.emplace_back(levels / kind.file);
  for (const TileLook& look : tile_looks(objects, sprites)) {
    Surface picture = lit_sprite(sprite_dir, sprites, look);
    colours.emplace(look.object, average_colour(picture.get()));
    const std::string file = look.tile + ".png";
    json tile = {{"image", std::string(kTileDir) + "/" + file},
                 {"imagewidth", look.width},
                 {"imageheight", look.height},
                 {"type", std::string(look.object)}};
    if (!look.parameters.empty()) {
      tile["properties"] = property_list(look.parameters, *objects.find(look.object));
    }
    const bool large = look.width > kMapCell || look.height > kMapCell;
    makers[large ? 1 : 0].add(std::move(tile), look.width, look.height);
    made.tiles.emplace(file, std::move(picture));
  }
  for (std::size_t i = 0; i < std::size(kTilesets); ++i) {
    made.tilesets.push_back(makers[i].tileset(kTilesets[i].name));
  }
  for (const ObjectType& type : objects.types()) {
    Colour colour = kWhite;
    if (const auto found = colours.find(type.name); found != colours.end()) colour = found->second;
    made.object_types.push_back({{"name", std::string(type.name)},
                                 {"color", colour_text(colour)},
                                 {"properties", offered_properties(type)}});
  }
  return made;
}

std::string json_text(const json& value) { return value.dump(4) + "\n"; }

void write_text(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw ToolError(file.string() + ": cannot be written");
}

fs::path save_png(SDL_Surface* surface, const fs::path& file) {
  if (IMG_SavePNG(surface, file.c_str()) != 0)
    throw ToolError(file.string() + ": " + IMG_GetError());
  return file;
}

// ---- the maps' copies of the tilesets ------------------------------------------------------

// What a map's embedded copy of a tileset must hold: the tileset's own keys, tile by tile.
json tileset_keys(const json& tileset) {
  json kept = json::object();
  for (const char* key : {"name", "tilewidth", "tileheight", "tilecount", "columns", "tiles"}) {
    if (tileset.contains(key)) kept[key] = tileset[key];
  }
  return kept;
}

// The first tile id of each tileset in a map that embeds them in this order, as Tiled numbers
// them: each after the highest id of the one before.
std::vector<std::uint32_t> first_ids(const std::vector<json>& tilesets) {
  std::vector<std::uint32_t> firsts;
  std::uint32_t next = 1;
  for (const json& tileset : tilesets) {
    firsts.push_back(next);
    std::uint32_t span = 0;
    for (const json& tile : tileset["tiles"]) {
      span = std::max(span, tile["id"].get<std::uint32_t>() + 1);
    }
    next += span;
  }
  return firsts;
}

// What is wrong with a map's tilesets, or nothing: every tileset of the project, in order, each
// from the first tile id Tiled gives it, each as the project's file holds it.
std::optional<std::string> tileset_fault(const json& map, const std::vector<json>& tilesets) {
  if (!map.is_object() || !map.contains("tilesets") || !map["tilesets"].is_array()) {
    return "embeds no tilesets";
  }
  const json& embedded = map["tilesets"];
  const std::vector<std::uint32_t> firsts = first_ids(tilesets);
  if (embedded.size() != tilesets.size()) {
    return "embeds " + std::to_string(embedded.size()) + " tilesets, not the project's " +
           std::to_string(tilesets.size());
  }
  for (std::size_t i = 0; i < tilesets.size(); ++i) {
    const std::string name = tilesets[i]["name"];
    if (!embedded[i].is_object() || embedded[i].value("name", "") != name ||
        embedded[i].value("firstgid", 0u) != firsts[i]) {
      return "does not embed the tileset \"" + name + "\" as its tileset #" + std::to_string(i) +
             " from tile " + std::to_string(firsts[i]);
    }
    if (tileset_keys(embedded[i]) != tileset_keys(tilesets[i])) {
      return "its copy of the tileset \"" + name + "\" is not " + std::string(kTilesets[i].file);
    }
  }
  return std::nullopt;
}

// Every tile a map places, by its image: from a tile id of the map (its flip bits left out) to
// the image, through the tilesets the map embeds.
std::map<std::uint32_t, std::string> images_by_id(const json& map) {
  std::map<std::uint32_t, std::string> images;
  for (const json& tileset : map.value("tilesets", json::array())) {
    const auto first = tileset.value("firstgid", 0u);
    for (const json& tile : tileset.value("tiles", json::array())) {
      images[first + tile.value("id", 0u)] = tile.value("image", "");
    }
  }
  return images;
}

// Calls `each` on every tile id the map places, in object layers and tile layers, groups too.
template <class Each>
void each_tile_id(json& layers, const Each& each) {
  for (json& layer : layers) {
    if (layer.contains("objects")) {
      for (json& object : layer["objects"]) {
        if (object.contains("gid")) each(object["gid"]);
      }
    }
    if (layer.contains("data") && layer["data"].is_array()) {
      for (json& cell : layer["data"]) each(cell);
    }
    if (layer.contains("layers")) each_tile_id(layer["layers"], each);
  }
}

// Puts the project's tilesets as they are now into every map that embeds other copies, and
// gives every tile the map places its new id, by its image: every tile is still the same object.
// Returns the maps changed. The maps are written as this tool writes JSON: saving them in Tiled
// (or make-levels.sh, through tiled --export-map) gives them Tiled's own form again.
std::vector<fs::path> refresh_maps(const fs::path& levels, const std::vector<json>& tilesets) {
  constexpr std::uint32_t kFlips = 0xE0000000u;
  std::map<std::string, std::uint32_t> new_ids;
  // By the picture's file name too: a map that Tiled saved away from tiles/ names its pictures
  // by another path ("away/tiles/pl.png"), and they are the same tiles.
  std::map<std::string, std::uint32_t> by_file_name;
  const std::vector<std::uint32_t> firsts = first_ids(tilesets);
  for (std::size_t i = 0; i < tilesets.size(); ++i) {
    for (const json& tile : tilesets[i]["tiles"]) {
      const std::uint32_t id = firsts[i] + tile["id"].get<std::uint32_t>();
      new_ids[tile["image"]] = id;
      by_file_name[fs::path(tile["image"].get<std::string>()).filename().string()] = id;
    }
  }
  std::vector<fs::path> changed;
  for (const fs::path& map_file : list_directory(levels, ".tmj", "level")) {
    json map;
    try {
      map = json::parse(read_text(map_file));
    } catch (const json::exception&) {
      continue;  // the check names it
    }
    if (!map.is_object() || !tileset_fault(map, tilesets)) continue;
    const std::map<std::uint32_t, std::string> images = images_by_id(map);
    std::string lost;
    each_tile_id(map["layers"], [&](json& value) {
      if (!value.is_number_unsigned() && !value.is_number_integer()) return;
      const auto raw = value.get<std::uint32_t>();
      if ((raw & ~kFlips) == 0) return;
      const auto image = images.find(raw & ~kFlips);
      auto now = image == images.end() ? new_ids.end() : new_ids.find(image->second);
      if (now == new_ids.end() && image != images.end()) {
        now = by_file_name.find(fs::path(image->second).filename().string());
        if (now == by_file_name.end()) now = new_ids.end();
      }
      if (now == new_ids.end()) {
        lost = std::to_string(raw & ~kFlips);
        return;
      }
      value = now->second | (raw & kFlips);
    });
    if (!lost.empty()) {
      std::cerr << kTool << ": " << map_file.string() << ": tile " << lost
                << " is in no tileset of the project now; the map is left as it is\n";
      continue;
    }
    json embedded = json::array();
    for (std::size_t i = 0; i < tilesets.size(); ++i) {
      json copy = tileset_keys(tilesets[i]);
      for (const char* key : {"grid", "margin", "spacing"}) copy[key] = tilesets[i][key];
      copy["firstgid"] = firsts[i];
      embedded.push_back(copy);
    }
    map["tilesets"] = embedded;
    write_text(map_file, map.dump(1) + "\n");
    changed.push_back(map_file);
  }
  return changed;
}

std::vector<std::string> map_faults(const fs::path& levels, const std::vector<json>& tilesets) {
  std::vector<std::string> faults;
  const std::string background = colour_text(kRoomBackground);
  for (const fs::path& map_file : list_directory(levels, ".tmj", "level")) {
    const std::string name = map_file.string();
    json map;
    try {
      map = json::parse(read_text(map_file));
    } catch (const json::exception& error) {
      faults.push_back(name + ": " + error.what());
      continue;
    }
    if (const auto fault = tileset_fault(map, tilesets)) {
      faults.push_back(name + ": " + *fault + "; run " + std::string(kTool) + " on " +
                       levels.string() + " to bring it up to date");
    }
    if (!map.is_object() || map.value("backgroundcolor", "") != background) {
      faults.push_back(name + ": its background colour is not the room's, " + background);
    }
  }
  return faults;
}

constexpr std::string_view kUsage =
    "usage: nearsight-make-tiled [--check] LEVEL_DIR\n"
    "\n"
    "Makes the Tiled project's tileset pictures, tilesets and object types in LEVEL_DIR from the\n"
    "game's objects, and brings the maps' copies of the tilesets up to date.\n"
    "\n"
    "  --check  write nothing; name every file that is not what the game makes, and exit 1\n"
    "  --help   show this text\n";

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  bool check = false;
  std::optional<fs::path> levels;
  CommandLineReader reader;
  reader.flag("--check", [&] { check = true; });
  reader.argument("LEVEL_DIR", [&](const std::string& dir) { levels = fs::path(dir); });
  if (const auto status = read_command_line(reader, args, kTool, kUsage, std::cout, std::cerr)) {
    return *status;
  }
  if (IMG_Init(IMG_INIT_PNG) == 0) {
    std::cerr << kTool << ": " << IMG_GetError() << '\n';
    return 1;
  }
  try {
    const Made made = make_project(assets_dir() / "sprites", *levels);
    const fs::path tile_dir = *levels / kTileDir;
    if (!check) {
      fs::create_directories(tile_dir);
      write_text(*levels / kObjectTypesFile, json_text(made.object_types));
      for (std::size_t i = 0; i < std::size(kTilesets); ++i) {
        write_text(*levels / kTilesets[i].file, json_text(made.tilesets[i]));
      }
      for (const auto& [file, picture] : made.tiles) save_png(picture.get(), tile_dir / file);
      for (const fs::path& map : refresh_maps(*levels, made.tilesets)) {
        std::cout << map.string() << ": its copy of the tileset made again\n";
      }
      for (const std::string& fault : map_faults(*levels, made.tilesets)) {
        std::cerr << kTool << ": " << fault << '\n';
      }
      return 0;
    }
    std::vector<std::string> faults;
    const auto compare = [&](const fs::path& file, const std::string& text) {
      if (read_text(file) != text) {
        faults.push_back(file.string() + ": is not what " + std::string(kTool) +
                         " makes; run it on " + levels->string());
      }
    };
    compare(*levels / kObjectTypesFile, json_text(made.object_types));
    for (std::size_t i = 0; i < std::size(kTilesets); ++i) {
      compare(*levels / kTilesets[i].file, json_text(made.tilesets[i]));
    }
    const fs::path scratch =
        fs::temp_directory_path() / ("nearsight-tiles-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    for (const auto& [file, picture] : made.tiles) {
      compare(tile_dir / file, read_text(save_png(picture.get(), scratch / file)));
    }
    fs::remove_all(scratch);
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(tile_dir, error)) {
      if (made.tiles.find(entry.path().filename().string()) == made.tiles.end()) {
        faults.push_back(entry.path().string() + ": is no tile of the tileset; remove it");
      }
    }
    const auto more = map_faults(*levels, made.tilesets);
    faults.insert(faults.end(), more.begin(), more.end());
    for (const std::string& fault : faults) std::cerr << kTool << ": " << fault << '\n';
    if (!faults.empty()) return 1;
    std::cout << levels->string() << ": the Tiled project is what the game makes\n";
    return 0;
  } catch (const std::exception& error) {
    std::cerr << kTool << ": " << error.what() << '\n';
    return 1;
  }
}
