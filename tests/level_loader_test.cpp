/*
 * Loads level and sprite directories, nearly all written to temporary folders, and checks the
 * rooms, sizes, warnings and error messages that come back. Small builder functions paste raw JSON
 * into one another, from a property up to a whole map, so a test can place a fault at the depth it
 * needs; LevelDir puts the text on disk and removes it afterwards. Types are compared by the
 * pointers a registry's find() gives, so the tests' own objects live in one shared registry. The
 * table from error_cases() serves two tests: one checks the wording of each fault, the other that
 * both ways of parsing give the same message. Room warnings are also tested on layouts built in
 * memory, with no loader involved.
 */
#include "level/level_loader.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "level/limits.hpp"
#include "level/room_warnings.hpp"
#include "level/shown_text.hpp"
#include "registry/registry.hpp"

namespace nearsight {
namespace {

namespace fs = std::filesystem;

// Objects of our own, so the tests do not move when the game's objects change: one with a whole
// and a real field, one with a 64-bit whole field, one with none.
class Crate : public Instance {
 public:
  // The name is the tests' own, but the kind comes from the game's enumeration. The tests look the
  // object up by its name, so "crate" is what a map must write in "type" or "class".
  static constexpr ObjectInfo info = declare("crate", Kind::wall_obj, kSolid);
  Crate() : Instance(info) {}
  // The C++ type of each member handed to the visitor decides what the loader takes for it: hp is
  // an int, so 1.5 is refused as not whole, while speed is a double and takes 2.5. Changing a
  // member's type here changes which of the error cases below still fail.
  void visit_fields(FieldVisitor& visitor) override {
    visitor.field("hp", hp);
    visitor.field("speed", speed);
  }
  int hp = 1;
  double speed = 0.0;
};

class Marker : public Instance {
 public:
  static constexpr ObjectInfo info = declare("marker", Kind::flag_obj);
  Marker() : Instance(info) {}
  // A property named count is known to the loader because this object has it. On a crate it is
  // therefore kept rather than refused as unknown, as "spede" is, which no object here declares.
  void visit_fields(FieldVisitor& visitor) override { visitor.field("count", count); }
  // A 64-bit whole field must refuse a fraction as the int field hp does: the error cases give it
  // 0.25. A whole value written as a real, such as 12.0, is taken.
  std::int64_t count = 0;
};

class Plain : public Instance {
 public:
  // This object has no visit_fields of its own, so it has no field that a property could set. A
  // property of another object's is still held to the value limit on it: count at -1e300 is
  // refused.
  static constexpr ObjectInfo info = declare("plain", Kind::spike_obj);
  Plain() : Instance(info) {}
};

// The registry is built on the first call and the same one is returned from then on. Expectations
// such as `first.type == find("crate")` compare pointers, so a fresh registry for each call could
// give different addresses for the same object.
const ObjectRegistry& test_objects() {
  static const ObjectRegistry registry = [] {
    ObjectRegistry r;
    r.add<Crate>();
    r.add<Marker>();
    r.add<Plain>();
    return r;
  }();
  return registry;
}

// A level directory of its own for each test, removed afterwards.
class LevelDir {
 public:
  // mkdtemp replaces the six X in the text it is given, so it needs the string's own writable
  // buffer, and path_ is set from that buffer only afterwards. If no directory can be made the
  // constructor throws; the destructor then never runs, and there is nothing to remove.
  LevelDir() {
    std::string pattern = (fs::temp_directory_path() / "nearsight-levels-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  // The error_code overload reports a failed removal through its argument instead of throwing it,
  // since an exception leaving a destructor would end the whole test program. A directory that
  // cannot be removed is left behind.
  ~LevelDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  // Each object owns its directory. A copy would hold the same path, and whichever of the two was
  // destroyed first would delete the files under the other.
  LevelDir(const LevelDir&) = delete;
  LevelDir& operator=(const LevelDir&) = delete;

  // Binary mode keeps each byte as given, which the tests of CRLF line ends, broken UTF-8 and
  // exact file sizes need. Writing a name a second time replaces the file, and several tests use
  // that to change one map between loads. The stream closes on return, so the file is complete
  // before anything loads it.
  void write(const std::string& name, const std::string& text) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out << text;
  }
  [[nodiscard]] const fs::path& path() const { return path_; }
  // The name is joined to the directory as text and need not be an existing file.
  // OnlyRegularFilesAreRead passes a whole message that starts with a file name and gets back the
  // full text to expect.
  [[nodiscard]] std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  // Set once in the constructor and not changed later; the destructor removes whatever this names,
  // with everything in it.
  fs::path path_;
};

// A finite map of `width` x `height` tiles of 8 x 16 pixels (tiles unlike in width and height,
// so a swapped axis shows).
std::string map_json(const std::string& layers, const std::string& extra = {}, int width = 10,
                     int height = 5) {
  // `extra` lands just before "layers" and must bring its own trailing comma, as in
  // `"orientation": "isometric", `. `layers` is one or more layer objects already joined by
  // commas. The default map is 10 x 8 = 80 pixels wide and 5 x 16 = 80 high; with the axes swapped
  // it would come out as 160 x 40.
  return R"({"width": )" + std::to_string(width) + R"(, "height": )" + std::to_string(height) +
         R"(, "tilewidth": 8, "tileheight": 16, )" + extra + R"("layers": [)" + layers + "]}";
}

std::string object_layer(const std::string& name, const std::string& objects) {
  return R"({"type": "objectgroup", "name": ")" + name + R"(", "objects": [)" + objects + "]}";
}

std::string object(int id, const std::string& type, int x, int y,
                   const std::string& properties = {}) {
  return R"({"id": )" + std::to_string(id) + R"(, "type": ")" + type + R"(", "x": )" +
         std::to_string(x) + R"(, "y": )" + std::to_string(y) +
         R"(, "width": 99, "height": 99, "properties": [)" + properties + "]}";
}

// `value` is raw JSON, so a string value must carry its own quotes, as "\"fast\"" does. The stated
// type and the value are independent, which lets a test give an int property the value -0 or 1e2.
std::string property(const std::string& name, const std::string& type, const std::string& value) {
  return R"({"name": ")" + name + R"(", "type": ")" + type + R"(", "value": )" + value + "}";
}

// The message of the LevelError that loading `dir` throws, or "" after a failure if none.
std::string load_error(const LevelDir& dir, const ObjectRegistry& objects = test_objects(),
                       JsonParsing parsing = JsonParsing::fast_where_sure) {
  // Only a LevelError counts as the loader's answer. An exception of another type passes through
  // to GoogleTest and fails the test there, so it cannot be mistaken for a message. The rooms are
  // dropped, since a load that returns at all is already the wrong outcome for the callers.
  try {
    LoadOptions options;
    options.parsing = parsing;
    load_levels(dir.path(), objects, options);
  } catch (const LevelError& error) {
    return error.what();
  }
  // ADD_FAILURE records the failure without leaving the function, so the empty string goes back
  // and the caller still runs its own checks on it.
  ADD_FAILURE() << "loading did not fail";
  return {};
}

// Instances must come out in the order of the layers, and within a layer in the order of the file.
// The second room covers what happens to properties: one becomes the instance number, the others
// become parameters.
TEST(LoadLevels, TwoRoomsInLayerAndFileOrder) {
  LevelDir dir;
  // Only two names remain of this text. It has leading spaces, a comment after a name, an empty
  // line, a line that is all comment, a leading tab and a CRLF ending; if the \r were kept, the
  // second room would be looked up under a wrong name.
  dir.write("rooms.txt", "  rom   # the title room\n\n# between\n\tlv1\r\n");
  // The ids run 4, 2, 9, so a loader that sorted by id would put the plain object first and fail
  // the checks below.
  dir.write("rom.tmj", map_json(object_layer("back", object(4, "crate", 16, 32) + "," +
                                                         object(2, "plain", 0, 0)) +
                                "," + object_layer("front", object(9, "marker", 24, 48))));
  // The properties are given as hp, instance, speed, count and are expected back as count, hp,
  // speed. The bool true arrives as the number 1.0, since a parameter holds a double.
  dir.write("lv1.tmj",
            map_json(object_layer("all", object(1, "crate", 8, 16,
                                                property("hp", "int", "3") + "," +
                                                    property("instance", "int", "7") + "," +
                                                    property("speed", "float", "2.5") + "," +
                                                    property("count", "bool", "true"))),
                     {}, 3, 2));

  const RoomSequence rooms = load_levels(dir.path(), test_objects());
  ASSERT_EQ(rooms.size(), 2u);
  EXPECT_EQ(rooms[0].name, "rom");
  EXPECT_EQ(rooms[0].width, 80);
  EXPECT_EQ(rooms[0].height, 80);
  ASSERT_EQ(rooms[0].instances.size(), 3u);
  // std::tie makes a tuple of references, and binding it to a const reference keeps that tuple
  // alive. The three names are thus the instances inside `rooms`, not copies.
  const auto& [first, second, third] =
      std::tie(rooms[0].instances[0], rooms[0].instances[1], rooms[0].instances[2]);
  EXPECT_EQ(first.type, test_objects().find("crate"));
  EXPECT_EQ(first.x, 16);
  EXPECT_EQ(first.y, 32);
  EXPECT_EQ(second.type, test_objects().find("plain"));
  EXPECT_EQ(third.type, test_objects().find("marker"));
  EXPECT_EQ(third.x, 24);
  EXPECT_EQ(third.y, 48);
  // An object without properties has no instance number at all, which differs from having number
  // 0.
  EXPECT_FALSE(first.instance_number.has_value());
  EXPECT_TRUE(first.parameters.empty());

  EXPECT_EQ(rooms[1].name, "lv1");
  // 3 tiles of 8 pixels make 24, and 2 tiles of 16 make 32. A loader that mixed up the tile sizes
  // would give 48 x 16.
  EXPECT_EQ(rooms[1].width, 24);
  EXPECT_EQ(rooms[1].height, 32);
  ASSERT_EQ(rooms[1].instances.size(), 1u);
  const PlacedInstance& crate = rooms[1].instances[0];
  EXPECT_EQ(crate.instance_number, 7);
  // By name, `instance` left out; `count` is not a crate field but another object's, so it is
  // kept and changes nothing at run time.
  ASSERT_EQ(crate.parameters.size(), 3u);
  const std::vector<std::pair<std::string, double>> expected = {
      {"count", 1.0}, {"hp", 3.0}, {"speed", 2.5}};
  // The size was asserted before this loop, so the index stays inside both vectors. The values are
  // compared exactly, which is sound because 1.0, 3.0 and 2.5 have exact binary forms.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(crate.parameters[i].field, expected[i].first) << i;
    EXPECT_EQ(crate.parameters[i].value, expected[i].second) << i;
  }
}

// An empty "type" does not count as a class, so the loader goes on to "class". Whether a number is
// whole is judged by its value and not by its spelling: 40.0 is a good position, and 12.0 is good
// for a 64-bit whole field though the property calls itself a float.
TEST(LoadLevels, ClassKeyAndWholeFloatPositions) {
  LevelDir dir;
  dir.write("rooms.txt", "rom\n");
  dir.write("rom.tmj", map_json(object_layer("a", R"({"id": 1, "type": "", "class": "marker",
      "x": 40.0, "y": -8, "properties": [{"name": "count", "type": "float", "value": 12.0}]})")));
  const RoomSequence rooms = load_levels(dir.path(), test_objects());
  ASSERT_EQ(rooms.at(0).instances.size(), 1u);
  const PlacedInstance& marker = rooms[0].instances[0];
  EXPECT_EQ(marker.type, test_objects().find("marker"));
  EXPECT_EQ(marker.x, 40);
  EXPECT_EQ(marker.y, -8);
  ASSERT_EQ(marker.parameters.size(), 1u);
  EXPECT_EQ(marker.parameters[0].value, 12.0);
}

// Each object's x is its expected place in the walk, from 1 to 5. The inner group lies between g1
// and g2, so its marker must come third: a walk that left nested groups until the end would put it
// after the crate at 4.
TEST(LoadLevels, GroupLayersAreWalkedDepthFirstInFileOrder) {
  LevelDir dir;
  dir.write("rooms.txt", "rom\n");
  const std::string inner = R"({"type": "group", "name": "inner", "layers": [)" +
                            object_layer("deep", object(3, "marker", 3, 0)) + "]}";
  const std::string outer = R"({"type": "group", "name": "outer", "layers": [)" +
                            object_layer("g1", object(2, "plain", 2, 0)) + "," + inner + "," +
                            object_layer("g2", object(4, "crate", 4, 0)) + "]}";
  // The image layer stands between the group and the last object layer. It places nothing and is
  // no fault, so the object after it is still the fifth.
  dir.write("rom.tmj", map_json(object_layer("top", object(1, "crate", 1, 0)) + "," + outer + "," +
                                R"({"type": "imagelayer", "name": "sky", "image": "sky.png"},)" +
                                object_layer("last", object(5, "plain", 5, 0))));
  const RoomSequence rooms = load_levels(dir.path(), test_objects());
  ASSERT_EQ(rooms.at(0).instances.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(rooms[0].instances[i].x, i + 1) << i;
  EXPECT_EQ(rooms[0].instances[2].type, test_objects().find("marker"));
}

// The groups are wrapped from the inside out: g0 holds the leaf layer and the highest number is
// the outermost. With a depth of 33 the group that is one too deep is therefore g0, the name the
// error case expects.
std::string nested_groups(int depth) {
  std::string layers = object_layer("leaf", object(1, "plain", 7, 9));
  for (int i = 0; i < depth; ++i) {
    layers =
        R"({"type": "group", "name": "g)" + std::to_string(i) + R"(", "layers": [)" + layers + "]}";
  }
  return map_json(layers);
}

// This is the last depth that loads; the error table has 33. The leaf's position of 7, 9 shows
// that 32 groups without offsets leave it where it was.
TEST(LoadLevels, GroupsNestUpTo32Deep) {
  LevelDir dir;
  dir.write("rooms.txt", "rom\n");
  dir.write("rom.tmj", nested_groups(32));
  const RoomSequence rooms = load_levels(dir.path(), test_objects());
  ASSERT_EQ(rooms.at(0).instances.size(), 1u);
  EXPECT_EQ(rooms[0].instances[0].x, 7);
  EXPECT_EQ(rooms[0].instances[0].y, 9);
}

// Two tilesets (the second's tiles start at 10); a tile without a class places nothing.
std::string tiled_map() {
  // A cell's number less its tileset's firstgid is the tile's id. So 1 is tile 0 of the first set,
  // a crate; 2 is tile 1, which has no class; and 12 is 12 - 10 = tile 2 of the second set, a
  // marker. A cell of 0 is empty.
  const std::string tilesets = R"("tilesets": [
    {"firstgid": 1, "name": "a", "tiles": [{"id": 0, "type": "crate"}, {"id": 1}]},
    {"firstgid": 10, "name": "b", "tiles": [{"id": 2, "class": "marker"}]}], )";
  const std::string tiles = R"({"type": "tilelayer", "name": "floor", "width": 3, "height": 2,
      "data": [0, 1, 2,
               12, 0, 1]})";
  // The tile layer stands between two object layers, so a test can see whether its instances keep
  // the layer's place in the order. The map is 3 x 2, the same size as the layer.
  return map_json(object_layer("before", object(1, "plain", 100, 100)) + "," + tiles + "," +
                      object_layer("after", object(2, "plain", 200, 200)),
                  tilesets, 3, 2);
}

// The tiles of this map give no image size, so each instance stands at its cell's top left corner:
// column x 8, row x 16. The crate in row 1, column 2 is thus at 16, 16. Of the six cells, two are
// empty and one has a tile without a class, which leaves three instances.
TEST(LoadLevels, TileLayersPlaceRowByRowAtTheirPlaceInTheLayerOrder) {
  LevelDir dir;
  dir.write("rooms.txt", "rom\n");
  dir.write("rom.tmj", tiled_map());
  const RoomSequence rooms = load_levels(dir.path(), test_objects());
  const auto& placed = rooms.at(0).instances;
  struct Expected {
    const char* type;
    int x;
    int y;
  };
  const std::vector<Expected> expected = {
      {"plain", 100, 100},  // the object layer above the tiles
      {"crate", 8, 0},      // row 0, column 1
      {"marker", 0, 16},    // row 1, column 0
      {"crate", 16, 16},    // row 1, column 2
      {"plain", 200, 200},  // the object layer below
  };
  // A wrong count ends the test here, before the loop could index past the end of the shorter
  // list.
  ASSERT_EQ(placed.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(placed[i].type, test_objects().find(expected[i].type)) << i;
    EXPECT_EQ(placed[i].x, expected[i].x) << i;
    EXPECT_EQ(placed[i].y, expected[i].y) << i;
  }
}

// The layer's name is part of what many messages end with, so renaming "things" here breaks their
// expected texts. The argument may hold several objects joined by commas, and some callers pass
// two.
std::string one_object(const std::string& json_object) {
  return map_json(object_layer("things", json_object));
}

// The object's id is always 5, which is why the messages expected for these maps speak of object
// 5. `properties` may be several property() texts with commas between them.
std::string with_property(const std::string& type, const std::string& properties) {
  return one_object(object(5, type, 0, 0, properties));
}

// A tileset of image tiles as the Tiled project's is: each tile an object, with its image's
// size; the third gives a parameter, as the project's locked wall does.
std::string sprite_tileset(const std::string& extra = {}) {
  // Tiles 1 and 3 are crates with images of 16 x 24, and tile 2 is a marker of 32 x 8. The set's
  // own tilewidth and tileheight, 32 x 48, match no tile's image, so a loader that took the set's
  // size for a tile's would place things wrongly. `extra` needs a trailing comma; the whole text
  // ends with one, so it can serve as map_json's `extra`.
  return R"("tilesets": [{"firstgid": 1, "name": "things", "tilewidth": 32, "tileheight": 48, )" +
         extra + R"("tiles": [
      {"id": 0, "type": "crate", "imagewidth": 16, "imageheight": 24},
      {"id": 1, "class": "marker", "imagewidth": 32, "imageheight": 8},
      {"id": 2, "type": "crate", "imagewidth": 16, "imageheight": 24,
       "properties": [{"name": "hp", "type": "int", "value": 9},
                      {"name": "speed", "type": "float", "value": 0.5}]}]}], )";
}

// A tile object as Tiled writes it: no class of its own, its size its tile's.
std::string tile_object(int id, int gid, int x, int y, int width, int height,
                        const std::string& extra = {}, const std::string& type = {}) {
  // Here `extra` follows the last key and must begin with its own comma, the reverse of map_json,
  // where it must end with one. An empty type leaves the class to the tile.
  return R"({"id": )" + std::to_string(id) + R"(, "gid": )" + std::to_string(gid) +
         R"(, "type": ")" + type + R"(", "x": )" + std::to_string(x) + R"(, "y": )" +
         std::to_string(y) + R"(, "width": )" + std::to_string(width) + R"(, "height": )" +
         std::to_string(height) + extra + "}";
}

struct Placed {
  const char* type;
  int x;
  int y;
};

// The checks need a void function because ASSERT_EQ returns from it. On a wrong count that ends
// this helper before it indexes too far, but the calling test goes on after the failure.
void expect_placed(const RoomLayout& room, const std::vector<Placed>& expected) {
  ASSERT_EQ(room.instances.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(room.instances[i].type, test_objects().find(expected[i].type));
    EXPECT_EQ(room.instances[i].x, expected[i].x);
    EXPECT_EQ(room.instances[i].y, expected[i].y);
  }
}

// What Tiled shows is what is placed: a tile object by its bottom-left corner, or by the corner or
// side its tileset aligns it to; its class and parameters from its tile, its own parameters in
// place of the tile's of the same name.
TEST(LoadLevels, TileObjectsAreWhereTiledDrawsThem) {
  LevelDir dir;
  dir.write("rooms.txt", "rom\n");
  // Without an alignment the point given is the bottom left corner, so y loses the tile's height:
  // 100 - 24 = 76, 8 - 8 = 0, 64 - 24 = 40 and 0 - 24 = -24. The last object uses the crate's tile
  // but names itself a marker: its class changes, while its height is still the tile's 24.
  const std::string objects =
      tile_object(1, 1, 40, 100, 16, 24) + "," + tile_object(2, 2, 0, 8, 32, 8) + "," +
      tile_object(3, 3, 64, 64, 16, 24, R"(, "properties": [{"name": "hp", "type": "int",
          "value": 2}, {"name": "instance", "type": "int", "value": 12}])") +
      "," + tile_object(4, 1, 0, 0, 16, 24, {}, "marker");
  dir.write("rom.tmj", map_json(object_layer("tiles", objects), sprite_tileset()));
  const RoomSequence rooms = load_levels(dir.path(), test_objects());
  expect_placed(rooms.at(0), {{"crate", 40, 76},
                              {"marker", 0, 0},
                              {"crate", 64, 40},
                              {"marker", 0, -24}});  // the object's own class before its tile's
  // The tile gives hp 9 and speed 0.5, and the object gives hp 2 and the instance number 12. What
  // remains is hp 2 from the object and speed 0.5 from the tile; the instance number is kept apart
  // and is not among the parameters.
  const PlacedInstance& locked = rooms[0].instances[2];
  EXPECT_EQ(locked.instance_number, 12);
  ASSERT_EQ(locked.parameters.size(), 2u);
  EXPECT_EQ(locked.parameters[0].field, "hp");
  EXPECT_EQ(locked.parameters[0].value, 2.0);
  EXPECT_EQ(locked.parameters[1].field, "speed");
  EXPECT_EQ(locked.parameters[1].value, 0.5);
  EXPECT_TRUE(rooms[0].instances[0].parameters.empty());

  // The object's point is 40, 100 and its tile is 16 x 24. Left keeps x, the middle takes off 8
  // and right takes off 16, giving 40, 32 and 24. Top keeps y, the middle takes off 12 and bottom
  // takes off 24, giving 100, 88 and 76. "unspecified" must come out as bottomleft does.
  const struct {
    const char* alignment;
    int x;
    int y;
  } aligned[] = {{"topleft", 40, 100},   {"top", 32, 100},   {"topright", 24, 100},
                 {"left", 40, 88},       {"center", 32, 88}, {"right", 24, 88},
                 {"bottomleft", 40, 76}, {"bottom", 32, 76}, {"bottomright", 24, 76},
                 {"unspecified", 40, 76}};
  for (const auto& alignment : aligned) {
    SCOPED_TRACE(alignment.alignment);
    // Each round writes the same map again with another alignment in the tileset, so the alignment
    // is the only thing that can move the crate.
    dir.write("rom.tmj", map_json(object_layer("tiles", tile_object(1, 1, 40, 100, 16, 24)),
                                  sprite_tileset(R"("objectalignment": ")" +
                                                 std::string(alignment.alignment) + R"(", )")));
    expect_placed(load_levels(dir.path(), test_objects()).at(0),
                  {{"crate", alignment.x, alignment.y}});
  }
}

// A tile taller than the map's cells stands on its cell's floor, as Tiled draws it.
TEST(LoadLevels, TilesStandOnTheBottomOfTheirCells) {
  // A tile's top is its cell's bottom edge less the image's height: (row + 1) x 16 - height. In
  // row 0 the crate is at 16 - 24 = -8 and the marker at 16 - 8 = 8; in row 1 the second crate is
  // at 32 - 24 = 8. A tile may therefore begin above the room's top edge.
  LevelDir dir;
  dir.write("rooms.txt", "rom\n");
  const std::string tiles = R"({"type": "tilelayer", "name": "floor", "width": 3, "height": 2,
      "data": [1, 0, 2, 0, 3, 0]})";
  dir.write("rom.tmj", map_json(tiles, sprite_tileset(), 3, 2));
  const RoomSequence rooms = load_levels(dir.path(), test_objects());
  // Cells of 8 x 16: the crate (24 high) rises 8 above its cell, the marker (8 high) sits low.
  expect_placed(rooms.at(0), {{"crate", 0, -8}, {"marker", 16, 8}, {"crate", 8, 8}});
  EXPECT_EQ(rooms[0].instances[2].parameters.size(), 2u);  // the tile's own
}

// Layer offsets move what the layers hold, a group's adding to its layers'; hidden layers and
// hidden objects are not placed, as Tiled does not show them.
TEST(LoadLevels, OffsetsMoveAndHiddenLayersAndObjectsAreLeftOut) {
  LevelDir dir;
  dir.write("rooms.txt", "rom\n");
  // The class is a good one and the position is whole, so the hidden flag alone keeps this marker
  // out of the room.
  const std::string hidden_object = R"({"id": 7, "type": "marker", "x": 1, "y": 1,
      "visible": false})";
  // The layer's offset of 3, -2 adds to its group's 1000, 2000. The crate at 10, 10 therefore
  // lands at 1000 + 3 + 10 = 1013 and 2000 - 2 + 10 = 2008.
  const std::string shifted =
      R"({"type": "objectgroup", "name": "shifted", "offsetx": 3, "offsety": -2, "objects": [)" +
      object(2, "crate", 10, 10) + "," + hidden_object + "]}";
  // The object in this layer would fail a load: its class is unknown and it has no y. The map
  // loads all the same, which shows that what a hidden layer holds is not even checked.
  const std::string hidden = R"({"type": "objectgroup", "name": "hidden", "visible": false,
      "objects": [{"type": "wal_obj", "x": 0.5}]})";
  // The marker's tile moves by both offsets and then stands on its cell's floor: x is 1000 + 100 =
  // 1100, and y is 2000 + 200 + 16 - 8 = 2208.
  const std::string tiles = R"({"type": "tilelayer", "name": "floor", "width": 1, "height": 1,
      "offsetx": 100, "offsety": 200, "data": [2]})";
  const std::string group = R"({"type": "group", "name": "g", "offsetx": 1000, "offsety": 2000,
      "layers": [)" + shifted +
                            "," + hidden + "," + tiles + "]}";
  // The layer inside is not marked hidden itself. Its crate must still be missing from the result,
  // so a group's hidden flag has to reach down to the layers in it.
  const std::string hidden_group = R"({"type": "group", "name": "off", "visible": false,
      "layers": [)" + object_layer("inside", object(9, "crate", 0, 0)) +
                                   "]}";
  dir.write("rom.tmj", map_json(object_layer("plain", object(1, "plain", 5, 6)) + "," + group +
                                    "," + hidden_group,
                                sprite_tileset(), 3, 2));
  const RoomSequence rooms = load_levels(dir.path(), test_objects());
  // The marker's tile is 8 high on cells of 16: it stands 8 below its cell's top.
  expect_placed(rooms.at(0), {{"plain", 5, 6}, {"crate", 1013, 2008}, {"marker", 1100, 2208}});
}

// Tiled saves an object's properties sorted by name; the game's result cannot depend on the
// order they are given in, since each sets only its own field. The loader keeps them by name.
TEST(LoadLevels, ThePropertiesOrderChangesNothing) {
  // The same three properties are written in each possible order, and each load must give the same
  // names and values back.
  LevelDir dir;
  dir.write("rooms.txt", "rom\n");
  const std::vector<std::string> properties = {property("speed", "float", "1.5"),
                                               property("hp", "int", "4"),
                                               property("count", "int", "-3")};
  // next_permutation goes from one ordering to the next greater one and returns false after the
  // last. The indices must start sorted for the loop to see all six orders.
  std::vector<std::size_t> order = {0, 1, 2};
  // Filled by the first order and compared with from then on; in that first round the values are
  // merely compared with themselves. It is a copy, since each round's rooms are gone when the
  // round ends.
  std::optional<std::vector<Parameter>> first;
  do {
    std::string listed;
    for (const std::size_t i : order) listed += (listed.empty() ? "" : ",") + properties[i];
    dir.write("rom.tmj", with_property("crate", listed));
    const RoomSequence rooms = load_levels(dir.path(), test_objects());
    const auto& parameters = rooms.at(0).instances.at(0).parameters;
    ASSERT_EQ(parameters.size(), 3u);
    EXPECT_EQ(parameters[0].field, "count");
    EXPECT_EQ(parameters[1].field, "hp");
    EXPECT_EQ(parameters[2].field, "speed");
    if (!first) first = parameters;
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(parameters[i].value, (*first)[i].value);
  } while (std::next_permutation(order.begin(), order.end()));
}

// A map with names from the game's own registry loads, and the types are checked by name. This
// ties the loader to the real objects in a small way, while the tests above stay independent of
// them.
TEST(LoadLevels, TheGameObjectsLoad) {
  LevelDir dir;
  dir.write("rooms.txt", "rom\n");
  dir.write("rom.tmj",
            map_json(object_layer("a", object(1, "pl", 8, 8) + "," + object(2, "wall_obj", 0, 0))));
  const RoomSequence rooms = load_levels(dir.path(), game_objects());
  ASSERT_EQ(rooms.at(0).instances.size(), 2u);
  EXPECT_EQ(rooms[0].instances[0].type->name, "pl");
  EXPECT_EQ(rooms[0].instances[1].type->name, "wall_obj");
}

// Describes a directory that must fail to load. `maps` may be empty or lack a listed room's map,
// since that can be the fault itself. The `expected` parts are looked for separately, so a message
// may hold other text between them, such as the temporary path.
struct ErrorCase {
  const char* what;
  std::string rooms;                        // rooms.txt
  std::map<std::string, std::string> maps;  // file name -> text
  std::vector<std::string> expected;        // each must be in the message
};

// A map whose one tile layer places `count` crates, 1000 a row.
std::string many_instances(std::size_t count) {
  // The rows are rounded up: 100001 crates need (100001 + 999) / 1000 = 101 rows. The first
  // `count` cells hold tile 1, a crate, and the rest of the last row is empty. The crate that is
  // one too many is then alone in row 100, at column 0, as the error case expects.
  const std::size_t rows = (count + 999) / 1000;
  std::string data;
  for (std::size_t i = 0; i < rows * 1000; ++i) data += i < count ? "1," : "0,";
  // Removes the comma after the last cell, which JSON does not allow. There must be a last cell,
  // so `count` has to be at least 1.
  data.pop_back();
  return map_json(R"({"type": "tilelayer", "name": "floor", "width": 1000, "height": )" +
                      std::to_string(rows) + R"(, "data": [)" + data + "]}",
                  sprite_tileset(), 1000, static_cast<int>(rows));
}

// Returns a fresh vector on each call, so the second test that uses it can add cases of its own.
// Each fault is the first its load meets, because load_levels throws at the first one. Cases that
// fail in the room list are given good maps, or none, so that no map's fault can stand in for the
// one meant.
std::vector<ErrorCase> error_cases() {
  // Loads without a fault when it is listed as a room. It fills the maps of the cases whose fault
  // is in rooms.txt.
  const std::string good = one_object(object(1, "crate", 0, 0));
  // Columns count characters, not bytes: after the two-byte letters in the second case, x is at
  // column 17, though it is the 19th byte. With 300 brackets the fault is at column 262: six
  // characters come first, the object is level 1, and the 256th bracket opens level 257. Tiles
  // 2147483649 and 1073741825 are tile 1 with one of Tiled's flip bits set, 2^31 or 2^30, and the
  // message names the tile without the bit.
  return {
      {"bad JSON",
       "rom\n",
       {{"rom.tmj", "{\n  \"width\": 4,\n  \"height\" 3\n}"}},
       {"rom.tmj: line 3, column 12: bad JSON"}},
      {"bad JSON after a multi-byte character",
       "rom\n",
       {{"rom.tmj", "{\"name\": \"\xC3\xA9t\xC3\xA9\", x}"}},
       {"rom.tmj: line 1, column 17: bad JSON"}},
      {"a number too large",
       "rom\n",
       {{"rom.tmj", "{\"width\":\n 1e999}"}},
       {"rom.tmj: line 2, column", "bad JSON", "1e999"}},
      {"nested too deep",
       "rom\n",
       {{"rom.tmj", "{\"a\": " + std::string(300, '[') + std::string(300, ']') + "}"}},
       {"rom.tmj: line 1, column 262: bad JSON", "nested deeper"}},
      {"unknown class",
       "rom\n",
       {{"rom.tmj", one_object(object(12, "wal_obj", 0, 0))}},
       {"rom.tmj: object 12: unknown object class \"wal_obj\"", "layer \"things\""}},
      {"unknown class, object without an id",
       "rom\n",
       {{"rom.tmj",
         map_json(object_layer(
             "things", object(1, "crate", 0, 0) + R"(, {"type": "wal_obj", "x": 0, "y": 0})"))}},
       {"rom.tmj: object #1: unknown object class \"wal_obj\"", "layer \"things\""}},
      {"no class",
       "rom\n",
       {{"rom.tmj", one_object(R"({"id": 3, "x": 0, "y": 0})")}},
       {"rom.tmj: object 3: has no class"}},
      {"unknown parameter",
       "rom\n",
       {{"rom.tmj", with_property("crate", property("spede", "float", "1"))}},
       {"rom.tmj: object 5: unknown parameter \"spede\"", "layer \"things\""}},
      {"non-numeric parameter",
       "rom\n",
       {{"rom.tmj", with_property("crate", property("speed", "string", "\"fast\""))}},
       {"rom.tmj: object 5: property \"speed\"", "must be a number", "\"fast\""}},
      // Clamped to an int by the game, 2147483648 would start a counter one step from
      // overflowing.
      {"parameter past the limit, whole field",
       "rom\n",
       {{"rom.tmj", with_property("crate", property("hp", "int", "2147483648"))}},
       {"rom.tmj: object 5: property \"hp\": value 2147483648 is outside -1000000 to 1000000",
        "layer \"things\""}},
      {"parameter just past the limit, real field",
       "rom\n",
       {{"rom.tmj", with_property("crate", property("speed", "float", "-1000000.5"))}},
       {"rom.tmj: object 5: property \"speed\": value -1000000.5 is outside"}},
      {"parameter past the limit, another object's field",
       "rom\n",
       {{"rom.tmj", with_property("plain", property("count", "int", "-1e300"))}},
       {"rom.tmj: object 5: property \"count\": value -1e+300 is outside"}},
      {"non-whole value for a whole field",
       "rom\n",
       {{"rom.tmj", with_property("crate", property("hp", "float", "1.5"))}},
       {"rom.tmj: object 5: property \"hp\"", "whole", "1.5"}},
      {"non-whole value for a 64-bit whole field",
       "rom\n",
       {{"rom.tmj", with_property("marker", property("count", "float", "0.25"))}},
       {"rom.tmj: object 5: property \"count\"", "whole"}},
      {"position far outside",
       "rom\n",
       {{"rom.tmj", one_object(R"({"id": 3, "type": "crate", "x": 0, "y": -2000000})")}},
       {"rom.tmj: object 3: y position -2000000 is outside"}},
      {"position not a number",
       "rom\n",
       {{"rom.tmj", one_object(R"({"id": 3, "type": "crate", "x": "4", "y": 0})")}},
       {"rom.tmj: object 3: \"x\" must be a number"}},
      {"instance number not an integer",
       "rom\n",
       {{"rom.tmj", with_property("crate", property("instance", "float", "2.5"))}},
       {"rom.tmj: object 5: property \"instance\"", "integer"}},
      {"room with no map",
       "rom\n# later\nlv1\n",
       {{"rom.tmj", good}},
       {"rooms.txt: line 3: room \"lv1\" has no map", "lv1.tmj"}},
      {"first room not rom",
       "lv1\nrom\n",
       {{"rom.tmj", good}, {"lv1.tmj", good}},
       {"rooms.txt: line 1: the first room must be \"rom\""}},
      {"room name with a path",
       "rom\n../x\n",
       {{"rom.tmj", good}},
       {"rooms.txt: line 2: room name \"../x\" is not a plain name"}},
      {"room name with a space",
       "rom\nlv 1\n",
       {{"rom.tmj", good}},
       {"rooms.txt: line 2: room name \"lv 1\""}},
      {"duplicate room",
       "rom\nlv1\nlv1 # again\n",
       {{"rom.tmj", good}, {"lv1.tmj", good}},
       {"rooms.txt: line 3: room \"lv1\" is listed twice (first on line 2)"}},
      {"no rooms", "# nothing yet\n\n", {}, {"rooms.txt: no rooms listed"}},
      {"layers not an array",
       "rom\n",
       {{"rom.tmj", R"({"width": 2, "height": 2, "tilewidth": 8, "tileheight": 8, "layers": 5})"}},
       {"rom.tmj: \"layers\" must be an array, not 5"}},
      {"map not an object",
       "rom\n",
       {{"rom.tmj", "[1, 2]"}},
       {"rom.tmj: the map must be a JSON object"}},
      {"layer not an object",
       "rom\n",
       {{"rom.tmj", map_json("\"walls\"")}},
       {"rom.tmj: layer #0: must be a JSON object"}},
      {"unknown layer type",
       "rom\n",
       {{"rom.tmj", map_json(R"({"type": "walls", "name": "w"})")}},
       {"rom.tmj: layer \"w\": unknown layer type \"walls\""}},
      {"objects not an array",
       "rom\n",
       {{"rom.tmj", map_json(R"({"type": "objectgroup", "name": "o", "objects": {}})")}},
       {"rom.tmj: layer \"o\": \"objects\" must be an array, not an object"}},
      {"object not an object",
       "rom\n",
       {{"rom.tmj", map_json(object_layer("o", "3"))}},
       {"rom.tmj: object #0: must be a JSON object, not 3", "layer \"o\""}},
      {"properties not an array",
       "rom\n",
       {{"rom.tmj", one_object(R"({"id": 3, "type": "crate", "x": 0, "y": 0, "properties": 1})")}},
       {"rom.tmj: object 3: \"properties\" must be an array"}},
      {"property without a name",
       "rom\n",
       {{"rom.tmj", with_property("crate", R"({"type": "int", "value": 1})")}},
       {"rom.tmj: object 5: property #0: \"name\" is missing"}},
      {"width zero",
       "rom\n",
       {{"rom.tmj", R"({"width": 0, "height": 2, "tilewidth": 8, "tileheight": 8, "layers": []})"}},
       {"rom.tmj: \"width\" must be a whole number"}},
      {"tileheight fractional",
       "rom\n",
       {{"rom.tmj",
         R"({"width": 2, "height": 2, "tilewidth": 8, "tileheight": 8.5, "layers": []})"}},
       {"rom.tmj: \"tileheight\" must be a whole number", "8.5"}},
      {"height not a number",
       "rom\n",
       {{"rom.tmj",
         R"({"width": 2, "height": "2", "tilewidth": 8, "tileheight": 8, "layers": []})"}},
       {"rom.tmj: \"height\" must be a number"}},
      {"room too wide",
       "rom\n",
       {{"rom.tmj",
         R"({"width": 1000000, "height": 2, "tilewidth": 2, "tileheight": 8, "layers": []})"}},
       {"rom.tmj: the room is too large: \"width\" x \"tilewidth\" is 2000000"}},
      {"groups too deep",
       "rom\n",
       {{"rom.tmj", nested_groups(33)}},
       {"rom.tmj: layer \"g0\": groups nested deeper than 32"}},
      {"external tileset",
       "rom\n",
       {{"rom.tmj", map_json("", R"("tilesets": [{"firstgid": 1, "source": "walls.tsx"}], )")}},
       {"rom.tmj: tileset #0: is an external tileset", "walls.tsx", "embed"}},
      {"tile of an unknown class",
       "rom\n",
       {{"rom.tmj",
         map_json(R"({"type": "tilelayer", "name": "floor", "width": 2, "height": 2,
                                 "data": [0, 0, 0, 1]})",
                  R"("tilesets": [{"firstgid": 1, "tiles": [{"id": 0, "type": "lava"}]}], )")}},
       {"rom.tmj: layer \"floor\": row 1, column 1: unknown object class \"lava\""}},
      {"tile data of the wrong length",
       "rom\n",
       {{"rom.tmj", map_json(R"({"type": "tilelayer", "name": "floor", "width": 2, "height": 2,
                                 "data": [0, 0, 0]})")}},
       {"rom.tmj: layer \"floor\": \"data\" holds 3 tiles, but the layer is 2 x 2"}},
      {"tile data not CSV",
       "rom\n",
       {{"rom.tmj", map_json(R"({"type": "tilelayer", "name": "floor", "width": 1, "height": 1,
                                 "encoding": "base64", "data": "AAAAAA=="})")}},
       {"rom.tmj: layer \"floor\": tile data is encoded as \"base64\"", "CSV"}},
      {"tile not a number",
       "rom\n",
       {{"rom.tmj", map_json(R"({"type": "tilelayer", "name": "floor", "width": 2, "height": 1,
                                 "data": [0, -1]})")}},
       {"rom.tmj: layer \"floor\": row 0, column 1: a tile must be a whole number"}},
      // What Tiled would show otherwise than the game would play it.
      {"a key given twice",
       "rom\n",
       {{"rom.tmj", "{\"width\": 2, \"height\": 2,\n  \"width\": 3}"}},
       {"rom.tmj: line 2, column 3: bad JSON: the key \"width\" is given twice in one object"}},
      {"a key given twice in an object of a layer",
       "rom\n",
       {{"rom.tmj", one_object(R"({"id": 3, "type": "crate", "x": 0, "y": 0, "x": 8})")}},
       {"rom.tmj: line 1, column ", ": bad JSON: the key \"x\" is given twice in one object"}},
      {"a rotated object",
       "rom\n",
       {{"rom.tmj", one_object(R"({"id": 3, "type": "crate", "x": 0, "y": 0, "rotation": 90})")}},
       {"rom.tmj: object 3: is rotated by 90 degrees", "rotation to 0", "(layer \"things\")"}},
      {"an isometric map",
       "rom\n",
       {{"rom.tmj", map_json("", R"("orientation": "isometric", )")}},
       {"rom.tmj: the map is \"isometric\"; only orthogonal maps are read"}},
      {"a flipped tile",
       "rom\n",
       {{"rom.tmj", map_json(R"({"type": "tilelayer", "name": "floor", "width": 1, "height": 1,
                     "data": [2147483649]})",
                             sprite_tileset())}},
       {"rom.tmj: layer \"floor\": row 0, column 0: tile 1 is flipped or rotated"}},
      {"a flipped tile object",
       "rom\n",
       {{"rom.tmj", map_json(object_layer("things", tile_object(3, 1073741825, 0, 24, 16, 24)),
                             sprite_tileset())}},
       {"rom.tmj: object 3: tile 1 is flipped or rotated", "(layer \"things\")"}},
      {"a polygon",
       "rom\n",
       {{"rom.tmj", one_object(R"({"id": 3, "type": "crate", "x": 0, "y": 0,
                                   "polygon": [{"x": 0, "y": 0}, {"x": -8, "y": 4}]})")}},
       {"rom.tmj: object 3: is a polygon, whose position is not a corner"}},
      {"a tileset that draws its tiles at an offset",
       "rom\n",
       {{"rom.tmj", map_json("", sprite_tileset(R"("tileoffset": {"x": 0, "y": 4}, )"))}},
       {"rom.tmj: tileset \"things\": draws its tiles at an offset of (0, 4)"}},
      {"a tile object shown larger than its tile",
       "rom\n",
       {{"rom.tmj",
         map_json(object_layer("things", tile_object(3, 1, 0, 48, 32, 48)), sprite_tileset())}},
       {"rom.tmj: object 3: is shown 32 x 48, but its tile is 16 x 24", "Reset Tile Size"}},
      {"a tile object of tile 0",
       "rom\n",
       {{"rom.tmj",
         map_json(object_layer("things", tile_object(3, 0, 0, 0, 16, 24)), sprite_tileset())}},
       {"rom.tmj: object 3: \"gid\" 0 is no tile"}},
      {"a tile object of no tileset",
       "rom\n",
       {{"rom.tmj",
         map_json(object_layer("things", tile_object(3, 7, 0, 0, 16, 24)), sprite_tileset())}},
       {"rom.tmj: object 3: tile 7 is not in the tileset \"things\""}},
      {"an unknown object alignment",
       "rom\n",
       {{"rom.tmj", map_json("", sprite_tileset(R"("objectalignment": "middle", )"))}},
       {"rom.tmj: tileset \"things\": unknown object alignment \"middle\""}},
      {"a property given twice",
       "rom\n",
       {{"rom.tmj",
         with_property("crate", property("hp", "int", "3") + "," + property("hp", "int", "4"))}},
       {"rom.tmj: object 5: property \"hp\": is given twice", "(layer \"things\")"}},
      {"an instance number on a tile",
       "rom\n",
       {{"rom.tmj", map_json("", R"("tilesets": [{"firstgid": 1, "name": "t", "tiles": [{"id": 0,
             "type": "crate", "properties": [{"name": "instance", "type": "int",
             "value": 4}]}]}], )")}},
       {"rom.tmj: tileset \"t\": tile #0: property \"instance\": a tile cannot give an instance "
        "number"}},
      {"a tile giving a fraction to a whole field",
       "rom\n",
       {{"rom.tmj", map_json(object_layer("things", tile_object(3, 1, 0, 24, 16, 24)),
                             R"("tilesets": [{"firstgid": 1, "name": "t", "tiles": [{"id": 0,
                      "type": "crate", "imagewidth": 16, "imageheight": 24, "properties":
                      [{"name": "hp", "type": "float", "value": 0.5}]}]}], )")}},
       {"rom.tmj: tileset \"t\": tile #0: property \"hp\": is a whole-number field of "
        "\"crate\", not 0.5"}},
      {"visible not true or false",
       "rom\n",
       {{"rom.tmj", one_object(R"({"id": 3, "type": "crate", "x": 0, "y": 0, "visible": 1})")}},
       {"rom.tmj: object 3: \"visible\" must be true or false, not 1"}},
      {"a layer offset not whole",
       "rom\n",
       {{"rom.tmj", map_json(R"({"type": "objectgroup", "name": "o", "offsetx": 0.5,
                                 "objects": []})")}},
       {"rom.tmj: layer \"o\": \"offsetx\" must be a whole number from -1000000 to 1000000, "
        "not 0.5"}},
      {"an offset taking an object past the limit",
       "rom\n",
       {{"rom.tmj", map_json(R"({"type": "objectgroup", "name": "o", "offsetx": 1000000,
                                 "objects": [)" +
                             object(4, "crate", 1, 0) + "]}")}},
       {"rom.tmj: object 4: x position 1000001 is outside -1000000 to 1000000 (layer \"o\")"}},
      // The limits, each far above any real level.
      {"a map of too many cells",
       "rom\n",
       {{"rom.tmj",
         R"({"width": 2000, "height": 1000, "tilewidth": 1, "tileheight": 1, "layers": []})"}},
       {"rom.tmj: the map is 2000 x 1000 tiles, more than 1000000 cells"}},
      {"a tile layer of too many cells",
       "rom\n",
       {{"rom.tmj", map_json(R"({"type": "tilelayer", "name": "floor", "width": 1001,
                                 "height": 1000, "data": []})")}},
       {"rom.tmj: layer \"floor\": the layer is 1001 x 1000 tiles, more than 1000000 cells"}},
      {"too many instances",
       "rom\n",
       {{"rom.tmj", many_instances(kMaxInstancesPerRoom + 1)}},
       {"rom.tmj: layer \"floor\": row 100, column 0: the room places more than 100000 "
        "instances"}},
      // Names and file names made safe to show: escaped, one line.
      {"control characters in a class",
       "rom\n",
       {{"rom.tmj", one_object(object(12, "wal\\u001b[31m\\u0007\\t", 0, 0))}},
       {"rom.tmj: object 12: unknown object class \"wal\\x1B[31m\\x07\\x09\""}},
      {"eight-bit controls and reordering marks in a class",
       "rom\n",
       {{"rom.tmj", one_object(object(12, "a\\u009b2Jb\\u202ec", 0, 0))}},
       {"rom.tmj: object 12: unknown object class \"a\\u009B2Jb\\u202Ec\""}},
      {"bytes that are not UTF-8 in a room name",
       "rom\nlv\xFF\xC3\x28\n",
       {{"rom.tmj", good}},
       {"rooms.txt: line 2: room name \"lv\\xFF\\xC3(\" is not a plain name"}},
      {"bytes that are not UTF-8 in a map",
       "rom\n",
       {{"rom.tmj", "{\"type\": \"\xC0\xAF\"}"}},
       {"rom.tmj: line 1, column ", "bad JSON", "\\xC0"}},
      {"tile of no tileset",
       "rom\n",
       {{"rom.tmj", map_json(R"({"type": "tilelayer", "name": "floor", "width": 1, "height": 1,
                                 "data": [5]})")}},
       {"rom.tmj: layer \"floor\": row 0, column 0: tile 5 belongs to no tileset"}},
  };
}

// Runs the whole table with the default of load_error, the fast parsing. It checks that each
// message starts with a path inside the directory, can be shown on one line, and holds the parts
// listed for its case.
TEST(LoadLevels, ErrorsNameTheFileAndThePlace) {
  for (const ErrorCase& error : error_cases()) {
    SCOPED_TRACE(error.what);
    // A new directory for each case, so no map left over from the case before can hide a missing
    // one or add a warning.
    LevelDir dir;
    dir.write("rooms.txt", error.rooms);
    for (const auto& [name, text] : error.maps) dir.write(name, text);
    const std::string message = load_error(dir);
    // Every message starts with the path of a file of the level directory, and is one line
    // of text a terminal shows as it is.
    EXPECT_EQ(message.rfind(dir.path().string() + "/", 0), 0u) << message;
    // The cast matters where char is signed: the first byte of a letter such as \xC3 would be -61
    // and count as less than 0x20. Bytes from 0x80 up pass this check, since they belong to
    // ordinary UTF-8 text.
    for (const char c : message) {
      const auto byte = static_cast<unsigned char>(c);
      EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << "a control byte in: " << message;
    }
    // Asks whether the escaping would still change something in the finished message. This goes
    // further than the loop above: an eight-bit control in UTF-8, such as \xC2\x9B, has no byte
    // that the loop refuses.
    EXPECT_EQ(shown_text(message), message) << "something unsafe to show in: " << message;
    for (const std::string& part : error.expected) {
      EXPECT_NE(message.find(part), std::string::npos)
          << "missing: " << part << "\nin: " << message;
    }
  }
}

// The maps are parsed by simdjson where its document is sure to read as the precise reader's,
// and every fault is left to the precise reader: whichever way a level directory is read, the
// same rooms load, and every fault has the same message, line and column included.

// Every value of the rooms, reals by their bits (so that -0.0 and 0.0 differ).
std::string rooms_text(const RoomSequence& rooms) {
  // Two readings are compared by this text, so a failure prints as a readable difference. It
  // covers each room's name, size and instances; the warnings a room carries are not part of it. A
  // missing type is written as "?" and a missing instance number as "-", so neither can look like
  // a real value.
  std::string text;
  for (const RoomLayout& room : rooms) {
    text += room.name + " " + std::to_string(room.width) + "x" + std::to_string(room.height) + "\n";
    for (const PlacedInstance& placed : room.instances) {
      text += "  " + std::string(placed.type != nullptr ? placed.type->name : "?") + " " +
              std::to_string(placed.x) + "," + std::to_string(placed.y) + " #" +
              (placed.instance_number ? std::to_string(*placed.instance_number) : "-");
      for (const Parameter& parameter : placed.parameters) {
        // Comparing doubles with == would take -0.0 and 0.0 as equal, and std::to_string on the
        // double itself keeps only six decimals. The 64 bits printed as an integer tell any two
        // different values apart.
        text += " " + parameter.field + "=" +
                std::to_string(std::bit_cast<std::uint64_t>(parameter.value));
      }
      text += "\n";
    }
  }
  return text;
}

// The maps read by the precise reader alone.
LoadOptions precisely() {
  // Only the parsing is changed; every other option keeps its default, so a comparison with a
  // default load differs in nothing else.
  LoadOptions options;
  options.parsing = JsonParsing::precise;
  return options;
}

// First come real level directories, the shipped one and the fixtures, read with the game's
// objects. Then comes a directory written here, with JSON that is valid but unusual, read with the
// tests' own objects.
TEST(LoadLevels, EitherParsingLoadsTheSameRooms) {
  const fs::path fixtures(NEARSIGHT_TEST_FIXTURES);
  for (const fs::path& levels : {fs::path(NEARSIGHT_SOURCE_ASSETS) / "levels",
                                 fixtures / "levels" / "good", fixtures / "levels" / "parameters",
                                 fixtures / "levels" / "warnings", fixtures / "demo" / "levels"}) {
    SCOPED_TRACE(levels.string());
    const RoomSequence fast = load_levels(levels, game_objects());
    // Two empty results would give the same empty text and pass the comparison below, so a
    // directory without rooms stops the test.
    ASSERT_FALSE(fast.empty());
    EXPECT_EQ(rooms_text(fast), rooms_text(load_levels(levels, game_objects(), precisely())));
  }
  // Maps that are good JSON in ways simdjson reads otherwise than the precise reader or refuses:
  // a byte order mark, integers past 64 bits and reals past a double's range down to 0 in keys
  // the game does not read, -0 in both spellings, escapes and surrogate pairs in names, the
  // largest unsigned integer, nesting as deep as the limit allows.
  LevelDir dir;
  dir.write("rooms.txt", "rom\nlv1\nlv2\n");
  // The map an object, then arrays as deep as the precise reader allows.
  dir.write("lv2.tmj", map_json(object_layer("things", object(3, "plain", 0, 0)),
                                "\"deep\": " + std::string(kMaxJsonNesting - 1, '[') +
                                    std::string(kMaxJsonNesting - 1, ']') + ", "));
  // The text opens with the three bytes of the UTF-8 byte order mark. hp is -0 and speed is -0.0,
  // whose sign shows only because rooms_text compares bits. "about" is ten times 2^64, too large
  // for an integer, 1e-400 falls to 0 as a double, and "big" is 2^64 - 1, the largest that still
  // fits in 64 bits.
  dir.write(
      "rom.tmj",
      "\xEF\xBB\xBF" +
          map_json(
              object_layer(
                  "th\\u00e9ings \\ud83d\\udd11",
                  object(1, "crate", 0, 0,
                         property("hp", "int", "-0") + "," + property("speed", "float", "-0.0"))),
              R"("about": 184467440737095516160, "tiny": 1e-400, "big": 18446744073709551615, )"));
  // A property of type int is written as 1e2, which is the whole number 100. The
  // -9223372036854775809 in the editor's settings is one below the smallest signed 64-bit integer,
  // in a key that the loader has no use for.
  dir.write(
      "lv1.tmj",
      map_json(object_layer("things", object(2, "marker", 8, 16, property("count", "int", "1e2"))),
               R"("editorsettings": {"a": [[[{"b": -9223372036854775809}]]]}, )"));
  const RoomSequence fast = load_levels(dir.path(), test_objects());
  ASSERT_EQ(fast.size(), 3u);
  // The same directory is read twice, so the paths are equal and only the way of parsing can make
  // a difference.
  EXPECT_EQ(rooms_text(fast), rooms_text(load_levels(dir.path(), test_objects(), precisely())));
}

// Each faulty directory is loaded once each way and the two messages must be equal to the letter.
// check_levels is compared too, since it goes on past the first fault and could differ in a later
// one.
TEST(LoadLevels, EveryFaultIsThePreciseReadersOwnWhicheverParsing) {
  // A copy of the shared table, to which three cases are added for this test alone.
  std::vector<ErrorCase> cases = error_cases();
  // Faults only the precise reader sees in the text, and a fault after an instance number has
  // been taken, which the fast reading must give back before the precise one reads the map.
  cases.push_back({"a key given twice in an object the game does not read",
                   "rom\n",
                   {{"rom.tmj", map_json("", R"("editorsettings": {"export": {"a": 1,
                                                  "a": 1}}, )")}},
                   {"rom.tmj: line 2, column ", "the key \"a\" is given twice"}});
  cases.push_back(
      {"a fault after an instance number",
       "rom\n",
       {{"rom.tmj", one_object(object(1, "crate", 0, 0, property("instance", "int", "7")) + "," +
                               object(2, "wal_obj", 0, 0))}},
       {"rom.tmj: object 2: unknown object class \"wal_obj\""}});
  // The map itself is one level, so kMaxJsonNesting arrays within it go one past the limit.
  // EitherParsingLoadsTheSameRooms uses one array less and loads, and the two tests together pin
  // the limit from both sides.
  cases.push_back({"nested too deep in a key the game does not read",
                   "rom\n",
                   {{"rom.tmj", map_json("", "\"deep\": " + std::string(kMaxJsonNesting, '[') +
                                                 std::string(kMaxJsonNesting, ']') + ", ")}},
                   {"rom.tmj: line 1, column ", "nested deeper"}});
  for (const ErrorCase& error : cases) {
    SCOPED_TRACE(error.what);
    LevelDir dir;
    dir.write("rooms.txt", error.rooms);
    for (const auto& [name, text] : error.maps) dir.write(name, text);
    const std::string fast = load_error(dir);
    // Both calls read the same directory, so the temporary path at the start of the message is the
    // same in both. If one of the loads succeeded, load_error would fail the test and return an
    // empty text.
    EXPECT_EQ(fast, load_error(dir, test_objects(), JsonParsing::precise));
    for (const std::string& part : error.expected) {
      EXPECT_NE(fast.find(part), std::string::npos) << "missing: " << part << "\nin: " << fast;
    }
    EXPECT_EQ(check_levels(dir.path(), test_objects()).problems,
              check_levels(dir.path(), test_objects(), precisely()).problems);
  }
}

// A start reads the first room at once and the others later, room by room: the same rooms and
// the same first fault as a load, each found where the reading reaches it.
TEST(LevelReading, ReadsRoomByRoomWithTheLoadsRoomsAndFaults) {
  // Three good maps are read first in steps and then compared with a single load. After that one
  // map is spoilt, and last the room list, to see at which step each fault appears.
  LevelDir dir;
  dir.write("rooms.txt", "rom\nlv1\nlv2\n");
  dir.write("rom.tmj", one_object(object(1, "crate", 0, 0, property("instance", "int", "7"))));
  dir.write("lv1.tmj", one_object(object(2, "marker", 8, 16)));
  dir.write("lv2.tmj", one_object(object(3, "plain", 16, 32)));
  {
    // The constructor reads the room list but no map: all three rooms are there by name, in order,
    // and hold no instances yet. The inner block ends this reading before the files under it are
    // rewritten.
    LevelReading reading(dir.path(), test_objects());
    ASSERT_EQ(reading.rooms().size(), 3u);
    EXPECT_EQ(reading.rooms()[2].name, "lv2");
    EXPECT_TRUE(reading.rooms()[2].instances.empty());  // not read yet
    // Each call reads one more room, in the order of the list. rooms_read() goes to 1 and the
    // second room is still empty.
    reading.read_next();
    EXPECT_EQ(reading.rooms_read(), 1u);
    EXPECT_EQ(reading.rooms()[0].instances.size(), 1u);
    EXPECT_TRUE(reading.rooms()[1].instances.empty());
    // Reads the two rooms that are left. It may follow any number of single steps; here it starts
    // at the second room.
    reading.read_rest();
    EXPECT_TRUE(reading.done());
    EXPECT_EQ(rooms_text(reading.rooms()), rooms_text(load_levels(dir.path(), test_objects())));
  }
  // A fault in the last room is found when the reading reaches it, as the load finds it.
  dir.write("lv2.tmj", one_object(object(3, "wal_obj", 16, 32)));
  // A new reading, since the one above is finished. The first two steps stand outside the try
  // block on purpose of the test: lv2 alone is faulty, and a throw from either step would fail the
  // test as an uncaught exception.
  LevelReading reading(dir.path(), test_objects());
  reading.read_next();
  reading.read_next();
  try {
    reading.read_next();
    ADD_FAILURE() << "the last room read";
  } catch (const LevelError& error) {
    // The right side is a std::string, so the two are compared by their text and not by address.
    // The message must be the one that a whole load gives for the same directory.
    EXPECT_EQ(error.what(), load_error(dir));
  }
  // A room without a map is a fault of the listing, found before any room is read.
  dir.write("rooms.txt", "rom\nlv1\nlv3\n");
  try {
    // The throw has to come from the constructor itself, as no read_next is called. rooms.txt now
    // names lv3, for which no file was written.
    LevelReading listing(dir.path(), test_objects());
    ADD_FAILURE() << "a room without a map was listed";
  } catch (const LevelError& error) {
    EXPECT_EQ(error.what(), load_error(dir));
  }
}

// An author's check goes on past a map's fault; an instance number the failed map took before
// its fault stays taken, as it does when every map is read precisely, and the map itself is not
// said to give it twice.
TEST(CheckLevels, AMapThatFailsAfterTakingAnInstanceNumberKeepsIt) {
  // The first map takes instance number 7 and then fails at its second object, and the second map
  // gives 7 again. Both ways of parsing must report the same single fault and the same single
  // warning.
  LevelDir dir;
  dir.write("rooms.txt", "rom\nlv1\n");
  dir.write("rom.tmj", one_object(object(1, "crate", 0, 0, property("instance", "int", "7")) + "," +
                                  object(2, "wal_obj", 0, 0)));
  dir.write("lv1.tmj", one_object(object(3, "plain", 0, 0, property("instance", "int", "7"))));
  const std::vector<std::string> faults = {
      dir.file("rom.tmj") + ": object 2: unknown object class \"wal_obj\" (layer \"things\")"};
  for (const JsonParsing parsing : {JsonParsing::fast_where_sure, JsonParsing::precise}) {
    LoadOptions options;
    options.parsing = parsing;
    const LevelCheck check = check_levels(dir.path(), test_objects(), options);
    EXPECT_EQ(check.problems, faults);
    // Exactly one warning is allowed. If number 7 were still held from a first reading when the
    // map is read again, rom.tmj would be reported as giving the number twice, and a second line
    // would appear.
    ASSERT_EQ(check.warnings.size(), 1u);
    // rfind with position 0 can match only at the start, so this tests a prefix. The advice that
    // ends the warning is left open here; GivesEveryFaultAndTheRoomsThatLoad checks that text in
    // full.
    EXPECT_EQ(check.warnings[0].rfind(dir.file("lv1.tmj") +
                                          ": object 3 (layer \"things\"): instance number 7 is "
                                          "also that of " +
                                          dir.file("rom.tmj") + ": object 1 (layer \"things\")",
                                      0),
              0u)
        << check.warnings[0];
  }
}

// On the game's objects a level sets only what the object does not set itself (a patroller's
// axis, swapping and directions, a wall's lock), each within its range: anything else would show
// in Tiled and do nothing in the game, or stop it (a spike with hz 3 stands still).
TEST(LoadLevels, TheGameObjectsTakeOnlyTheirParametersInRange) {
  // Gives a map with one spike of id 9 in a layer named "objects", which is where "object 9" and
  // the layer's name in the expected messages come from.
  const auto spike = [](const std::string& properties) {
    return map_json(object_layer("objects", object(9, "spike_obj", 0, 0, properties)));
  };
  // The object and the field both count: lockedd loads on wall_obj and is refused on spike_obj and
  // on movingblock. Ranges are per field too: hz takes 0 or 1, written as false or true as well,
  // so 3 is refused, while dir_h takes -1 or 1, so 0 is refused although it lies between them.
  const struct {
    const char* what;
    std::string map;
    std::string expected;  // empty: it loads
  } cases[] = {
      {"a vertical patroller that swaps its axis, starting down and left",
       spike(property("hz", "bool", "false") + "," + property("vz", "bool", "true") + "," +
             property("p", "int", "1") + "," + property("dir_h", "int", "-1") + "," +
             property("dir_y", "int", "1")),
       ""},
      {"a locked wall",
       map_json(
           object_layer("objects", object(9, "wall_obj", 0, 0, property("lockedd", "int", "1")))),
       ""},
      {"hz out of range", spike(property("hz", "int", "3")),
       "rom.tmj: object 9: property \"hz\": 3 is out of range: \"spike_obj\"'s hz is 0 or 1 "
       "(layer \"objects\")"},
      {"a direction of 0", spike(property("dir_h", "int", "0")),
       "rom.tmj: object 9: property \"dir_h\": 0 is out of range: \"spike_obj\"'s dir_h is -1 "
       "or 1"},
      {"a field the spike sets itself every frame", spike(property("SP", "float", "9")),
       "rom.tmj: object 9: \"spike_obj\" takes no parameter \"SP\"; it takes hz (0 or 1), vz "
       "(0 or 1), p (0 or 1), dir_h (-1 or 1), dir_y (-1 or 1): remove it"},
      {"a field another object has", spike(property("lockedd", "int", "1")),
       "rom.tmj: object 9: \"spike_obj\" takes no parameter \"lockedd\""},
      {"a parameter on an object that takes none",
       map_json(object_layer("objects", object(9, "pl", 0, 0, property("SP", "float", "20")))),
       "rom.tmj: object 9: \"pl\" takes no parameter \"SP\", nor any other: remove it"},
      {"a locked moving block, which would open without showing a lock",
       map_json(object_layer("objects",
                             object(9, "movingblock", 0, 0, property("lockedd", "int", "1")))),
       "rom.tmj: object 9: \"movingblock\" takes no parameter \"lockedd\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LevelDir dir;
    dir.write("rooms.txt", "rom\n");
    dir.write("rom.tmj", c.map);
    // An empty expectation marks a map that must load. The `continue` is needed, because
    // load_error would report a load that succeeds as a failure.
    if (c.expected.empty()) {
      EXPECT_NO_THROW(load_levels(dir.path(), game_objects()));
      continue;
    }
    // The game's registry has to be passed in, as load_error falls back to the tests' own objects,
    // among which there is no spike_obj.
    const std::string message = load_error(dir, game_objects());
    EXPECT_NE(message.find(c.expected), std::string::npos) << message;
  }
}

// What loads as it is, but is worth a word to the author: a position off the pixel grid (the game
// places it on its nearest whole pixel, as Tiled's snapping would), an instance number given
// twice (a copy of a map of the pack: a number only names an instance), a map no room lists (a
// draft: it is not played). One warning a map for the positions, however many there are.
TEST(LoadLevels, WarnsOfWhatItTakesAsItIs) {
  // Serves both for a listed map and for one that no room lists, so the only difference between
  // the two is the list.
  const std::string good = one_object(object(1, "crate", 0, 0));
  struct WarningCase {
    const char* what;
    std::string rooms;
    std::map<std::string, std::string> maps;
    std::string expected;  // the warning's start, "{dir}" standing for the level directory
    std::vector<std::pair<int, int>> placed;  // the first room's instances, where they stand
  };
  // A half goes up, toward the greater number: 0.5 becomes 1 and -1.5 becomes -1, where rounding
  // away from zero would give -2. 183.34 becomes 183 and 7.49 becomes 7. Objects 3 and 4 are off
  // the grid in both x and y, and the warning still counts 2, since it counts objects and not
  // coordinates. Object 5 stands on whole pixels and is not counted.
  const std::vector<WarningCase> cases = {
      {"positions off the grid, rounded as Tiled snaps: a half up",
       "rom\n",
       {{"rom.tmj", map_json(object_layer(
                        "things", R"({"id": 3, "type": "crate", "x": 183.336697909156, "y": 0.5},
                          {"id": 4, "type": "crate", "x": -1.5, "y": 7.49},
                          {"id": 5, "type": "crate", "x": 8, "y": 16})"))}},
       "{dir}/rom.tmj: 2 objects stand off the pixel grid (the first, object 3 (layer "
       "\"things\"), at x 183.336697909156); the game places each on its nearest whole pixel. In "
       "Tiled, View > Snapping > Snap to Pixels keeps what is placed or moved on whole pixels: "
       "move them once with it on",
       {{183, 1}, {-1, 7}, {8, 16}}},
      {"an instance number given twice, in two maps",
       "rom\nlv1\n",
       {{"rom.tmj", one_object(object(1, "crate", 0, 0, property("instance", "int", "7")))},
        {"lv1.tmj", map_json(object_layer(
                        "others", object(2, "plain", 0, 0, property("instance", "int", "7"))))}},
       "{dir}/lv1.tmj: object 2 (layer \"others\"): instance number 7 is also that of "
       "{dir}/rom.tmj: object 1 (layer \"things\"); a number only names an instance, and the "
       "game plays both",
       {{0, 0}}},
      {"a map no room lists",
       "rom\n",
       {{"rom.tmj", good}, {"extra.tmj", good}},
       "{dir}/extra.tmj: map with no room: \"extra\" is not listed in {dir}/rooms.txt, so it is "
       "not played",
       {{0, 0}}},
      {"a newline and an escape in a file name",
       "rom\n",
       {{"rom.tmj", good}, {"stray\n\x1B[2J.tmj", good}},
       "{dir}/stray\\x0A\\x1B[2J.tmj: map with no room",
       {{0, 0}}},
  };
  for (const WarningCase& c : cases) {
    SCOPED_TRACE(c.what);
    LevelDir dir;
    dir.write("rooms.txt", c.rooms);
    for (const auto& [name, text] : c.maps) dir.write(name, text);
    const RoomSequence rooms = load_levels(dir.path(), test_objects());
    // The loading's warnings ride on the rooms (the directory's on the first), for the game and
    // the runner to say with the rooms' own warnings.
    std::vector<std::string> warnings;
    // Gathers the warnings of every room, because one may ride on a later room: the repeated
    // instance number is found while the second map is read.
    for (const RoomLayout& room : rooms) {
      warnings.insert(warnings.end(), room.warnings.begin(), room.warnings.end());
    }
    // The text after << is evaluated only when the assertion fails, and that may be with no
    // warnings at all. back() on an empty vector is undefined, hence the test for empty first.
    ASSERT_EQ(warnings.size(), 1u) << (warnings.empty() ? "" : warnings.back());
    const std::vector<std::string> said = room_warnings(rooms);
    // room_warnings also judges the rooms by what they hold, and these small rooms may earn lines
    // of their own. The loader's warning is therefore searched for among the others, and the lists
    // are not compared whole.
    EXPECT_NE(std::find(said.begin(), said.end(), warnings.front()), said.end());
    std::string expected = c.expected;
    // The marker is five characters long, the 5 in the replace. Some warnings name the directory
    // twice, once for the map and once for the other file, so the search is repeated until no
    // marker is left.
    for (auto at = expected.find("{dir}"); at != std::string::npos; at = expected.find("{dir}")) {
      expected.replace(at, 5, dir.path().string());
    }
    // Only the beginning is compared, so a case may leave out how the warning ends. substr
    // shortens itself when the warning is shorter than expected, and the comparison then fails
    // instead of throwing.
    EXPECT_EQ(warnings.front().substr(0, expected.size()), expected);
    // The case with a newline and an escape character in the file name depends on this: they must
    // already stand as \x0A and \x1B in the warning.
    EXPECT_EQ(shown_text(warnings.front()), warnings.front());
    ASSERT_EQ(rooms.front().instances.size(), c.placed.size());
    for (std::size_t i = 0; i < c.placed.size(); ++i) {
      EXPECT_EQ(rooms.front().instances[i].x, c.placed[i].first) << i;
      EXPECT_EQ(rooms.front().instances[i].y, c.placed[i].second) << i;
    }
    // The check gives the same warnings, and no fault.
    const LevelCheck check = check_levels(dir.path(), test_objects());
    // A warning must not count as a fault. The same text has to be in `warnings` alone, and in the
    // same order as the rooms carried it.
    EXPECT_TRUE(check.problems.empty());
    EXPECT_EQ(check.warnings, warnings);
  }
}

// A FIFO would hold the game before its window opens until something wrote to it, and a device
// could be read for ever: only regular files are opened, and what stands in the way is named at
// once. A file that cannot be opened says why in the system's words.
TEST(LoadLevels, OnlyRegularFilesAreRead) {
  // Each case starts from a directory that would load, then puts something that is not a regular
  // file in the place of one file. The message has to match in full.
  const std::string good = one_object(object(1, "crate", 0, 0));
  // The failed ASSERT would return from the lambda only, which is allowed because it returns
  // nothing.
  const auto fifo = [](const fs::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); };
  // Binding a Unix socket to a path creates a file of the socket type there. That file stays after
  // the descriptor is closed, so nothing has to be kept open while the loader runs.
  const auto socket_file = [](const fs::path& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a small fixed array. The path must be strictly shorter, so that one of the zeros
    // from `address{}` is left after it as its end.
    ASSERT_LT(path.native().size(), sizeof address.sun_path);
    std::copy(path.native().begin(), path.native().end(), address.sun_path);
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(fd);
  };
  const auto link_to = [](const char* target) {
    // A symbolic link can be made whatever its target is, even one that is missing or the link
    // itself, and two cases need that. The returned function keeps the pointer it was given, and
    // the callers pass string literals, which live as long as the program.
    return [target](const fs::path& path) { fs::create_symlink(target, path); };
  };
  // `make` is a std::function because the makers are of different types, some of them with
  // captures. `expected` is the whole message after the directory's path, not a part of it.
  const struct {
    const char* what;
    const char* file;  // made by `make` in place of a good file
    std::function<void(const fs::path&)> make;
    const char* expected;
  } cases[] = {
      {"a FIFO for a map", "rom.tmj", fifo, "rom.tmj: is a FIFO (named pipe), not a regular file"},
      {"a FIFO for the room list", "rooms.txt", fifo,
       "rooms.txt: is a FIFO (named pipe), not a regular file"},
      {"a socket for a map", "rom.tmj", socket_file, "rom.tmj: is a socket, not a regular file"},
      {"a device for a map", "rom.tmj", link_to("/dev/zero"),
       "rom.tmj: is a character device, not a regular file"},
      {"a device for the room list", "rooms.txt", link_to("/dev/null"),
       "rooms.txt: is a character device, not a regular file"},
      {"a directory for a map", "rom.tmj", [](const fs::path& path) { fs::create_directory(path); },
       "rom.tmj: is a directory, not a regular file"},
      {"a link to nothing", "rom.tmj", link_to("nowhere.json"),
       "rom.tmj: cannot be read: No such file or directory"},
      {"a link to itself", "rom.tmj", link_to("rom.tmj"),
       "rom.tmj: cannot be read: Too many levels of symbolic links"},
  };
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.what);
    LevelDir dir;
    dir.write("rooms.txt", "rom\n");
    dir.write("rom.tmj", good);
    // The good file has to go first: mkfifo, bind and create_symlink all refuse a path that
    // already exists.
    fs::remove(dir.path() / bad.file);
    bad.make(dir.path() / bad.file);
    // A loader that waited on the FIFO would be stopped here instead of hanging the suite.
    alarm(10);
    const std::string message = load_error(dir);
    // Cancels the pending signal. Without this it would still arrive up to ten seconds after it
    // was set and end the program in the middle of some later test.
    alarm(0);
    // file() joins the directory and the rest with a slash, which gives exactly the text the
    // loader should produce, whose first part is the file's path.
    EXPECT_EQ(message, dir.file(bad.expected));
  }
}

// An author's check goes on past a fault, to every fault of every map and every missing map, in
// the order a load meets them; what loads is there to look at, and what it warns of is said too.
TEST(CheckLevels, GivesEveryFaultAndTheRoomsThatLoad) {
  // Five rooms are listed: rom and lv4 are good, lv1 has three faults with a good object among
  // them, lv2 has no map, and lv3 repeats the instance number of rom. The file stray.tmj is listed
  // nowhere.
  LevelDir dir;
  dir.write("rooms.txt", "rom\nlv1\nlv2\nlv3\nlv4\n");
  dir.write("rom.tmj", one_object(object(1, "crate", 0, 0, property("instance", "int", "5"))));
  dir.write("lv1.tmj", one_object(object(2, "wal_obj", 0, 0) + "," + object(6, "crate", 0, 0) +
                                  "," + object(7, "crate", 0, 0, property("spede", "int", "1")) +
                                  "," + object(8, "wal_obj", 0, 0)));
  dir.write("lv3.tmj", one_object(object(3, "plain", 0, 0, property("instance", "int", "5"))));
  dir.write("lv4.tmj", one_object(object(4, "marker", 8, 8)));
  // This is not valid JSON, and still no problem is expected for it. A map that no room lists is
  // warned of by its name and is not parsed.
  dir.write("stray.tmj", "{");
  const LevelCheck check = check_levels(dir.path(), test_objects());
  // The missing map comes first although lv2 stands after lv1 in the list, because the whole list
  // is checked before any map is read. The faults of lv1 follow in the order of its objects;
  // object 6 between them is good and gives no line.
  const std::vector<std::string> expected = {
      dir.file("rooms.txt") + ": line 3: room \"lv2\" has no map " + dir.file("lv2.tmj"),
      dir.file("lv1.tmj") + ": object 2: unknown object class \"wal_obj\" (layer \"things\")",
      dir.file("lv1.tmj") + ": object 7: unknown parameter \"spede\" (layer \"things\")",
      dir.file("lv1.tmj") + ": object 8: unknown object class \"wal_obj\" (layer \"things\")",
  };
  EXPECT_EQ(check.problems, expected);
  // The warning about the directory comes before those found in the maps. lv3 is the one blamed
  // for number 5, since rom was read first and had it already.
  const std::vector<std::string> warned = {
      dir.file("stray.tmj") + ": map with no room: \"stray\" is not listed in " +
          dir.file("rooms.txt") + ", so it is not played: list it there to play it",
      dir.file("lv3.tmj") + ": object 3 (layer \"things\"): instance number 5 is also that of " +
          dir.file("rom.tmj") +
          ": object 1 (layer \"things\"); a number only names an instance, and the game plays "
          "both: remove the property \"instance\" from the copy",
  };
  EXPECT_EQ(check.warnings, warned);
  // A map with any fault gives no room at all, not even with its good objects, so lv1 is missing
  // here as lv2 is. The others keep the order of the list, and lv3 stays in although it has a
  // warning.
  ASSERT_EQ(check.rooms.size(), 3u);
  EXPECT_EQ(check.rooms[0].name, "rom");
  EXPECT_EQ(check.rooms[1].name, "lv3");
  EXPECT_EQ(check.rooms[2].name, "lv4");
  // The first fault is the one a load stops at.
  EXPECT_EQ(load_error(dir), expected.front());

  // A fault in the list itself, here a first room that is not rom, ends the check at once. The
  // faults of lv1.tmj, which is still on disk, are therefore not reported, and one problem is all
  // there is.
  dir.write("rooms.txt", "lv1\n");
  const LevelCheck stopped = check_levels(dir.path(), test_objects());
  EXPECT_TRUE(stopped.rooms.empty());
  ASSERT_EQ(stopped.problems.size(), 1u);
  EXPECT_NE(stopped.problems[0].find("the first room must be \"rom\""), std::string::npos);
}

// quoted_name puts quotes around a name and escapes what could end them or act on a terminal;
// shown_path leaves a path unquoted. Both are checked here directly, apart from the loader that
// uses such texts in its messages.
TEST(ShownText, EscapesWhatATerminalWouldActOn) {
  const struct {
    std::string text;
    std::string quoted;
  } cases[] = {
      {"wall_obj", "\"wall_obj\""},
      {"caf\xC3\xA9 \xE2\x86\x92 \xF0\x9F\x94\x91",
       "\"caf\xC3\xA9 \xE2\x86\x92 \xF0\x9F\x94\x91\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"line\nbreak\ttab\r", "\"line\\x0Abreak\\x09tab\\x0D\""},
      {"\x1B[31mred\x7F", "\"\\x1B[31mred\\x7F\""},
      {"\xC2\x9B"
       "2J",
       "\"\\u009B2J\""},  // CSI, as UTF-8
      {"\xE2\x80\xAE"
       "txt.exe",
       "\"\\u202Etxt.exe\""},                            // right-to-left override
      {"\xFF\xFE", "\"\\xFF\\xFE\""},                    // never UTF-8
      {"\xC3", "\"\\xC3\""},                             // cut short
      {"\xC0\xAF", "\"\\xC0\\xAF\""},                    // overlong
      {"\xED\xA0\x80", "\"\\xED\\xA0\\x80\""},           // a surrogate
      {"\xF4\x90\x80\x80", "\"\\xF4\\x90\\x80\\x80\""},  // past U+10FFFF
      {std::string(79, 'x') + "\xC3\xA9\xC3\xA9", "\"" + std::string(79, 'x') + "\xC3\xA9...\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quoted);
    EXPECT_EQ(quoted_name(c.text), c.quoted);
  }
  // Paths unquoted and whole, quotes and backslashes as they are.
  EXPECT_EQ(shown_path("/tmp/a \"b\"\\c\n.tmj"), "/tmp/a \"b\"\\c\\x0A.tmj");
  // A name of this length would be cut as in the table above. A path is kept whole, since a
  // shortened one would no longer lead to the file.
  EXPECT_EQ(shown_path(std::string(200, 'p')), std::string(200, 'p'));
}

// The limit itself is still allowed on either side, 1000000 and -1000000; the error table has
// -1000000.5 just beyond it. The value -0.5 for count loads because a crate has no such field, so
// the rule for whole numbers does not apply; on a marker, 0.25 for count is refused.
TEST(LoadLevels, ParameterValuesLoadUpToTheLimit) {
  LevelDir dir;
  dir.write("rooms.txt", "rom\n");
  dir.write("rom.tmj", with_property("crate", property("hp", "int", "1000000") + "," +
                                                  property("speed", "float", "-1000000") + "," +
                                                  property("count", "float", "-0.5")));
  const RoomSequence rooms = load_levels(dir.path(), test_objects());
  const auto& parameters = rooms.at(0).instances.at(0).parameters;
  ASSERT_EQ(parameters.size(), 3u);  // by name: count, hp, speed
  EXPECT_EQ(parameters[0].value, -0.5);
  EXPECT_EQ(parameters[1].value, 1'000'000.0);
  EXPECT_EQ(parameters[2].value, -1'000'000.0);
}

TEST(LoadLevels, MissingDirectoryOrRoomList) {
  LevelDir dir;
  // A path inside the test's own directory that was never made, so it is sure to be missing.
  const fs::path nowhere = dir.path() / "nowhere";
  try {
    load_levels(nowhere, test_objects());
    ADD_FAILURE() << "a missing directory loaded";
  } catch (const LevelError& error) {
    // Here the message starts with the directory, because the directory itself is what cannot be
    // read. When only rooms.txt is missing, the message below starts with that file and reads
    // "cannot be read".
    EXPECT_EQ(std::string(error.what()).rfind(nowhere.string() + ": cannot read", 0), 0u)
        << error.what();
  }
  const std::string message = load_error(dir);
  EXPECT_EQ(message.rfind(dir.file("rooms.txt") + ": cannot be read", 0), 0u) << message;
}

// A good map, padded with spaces to one byte more than `size`.
std::string good_map_padded(std::size_t size) {
  // JSON allows spaces after the document, so the padding leaves the map a good one. resize would
  // cut the text if `size` were shorter than the map, so this is meant for large sizes only.
  std::string text = one_object(object(1, "crate", 0, 0));
  text.resize(size + 1, ' ');
  return text;
}

// The file is 16777217 bytes long, one more than 16 x 1024 x 1024. The message must speak of the
// size and name the file.
TEST(LoadLevels, RefusesFilesOver16MiB) {
  LevelDir dir;
  dir.write("rooms.txt", "rom\n");
  // Valid JSON all the same: the size alone is refused, before parsing.
  dir.write("rom.tmj", good_map_padded(16 * 1024 * 1024));
  const std::string message = load_error(dir);
  EXPECT_NE(message.find(dir.file("rom.tmj") + ": larger than 16 MiB"), std::string::npos)
      << message;
}

// Cuts one good map at 41 evenly spaced lengths, from nothing to the whole. A cut file must end in
// a LevelError with a line number, and in no other way.
TEST(LoadLevels, TruncatedMapsLoadOrThrowLevelError) {
  const std::string full = tiled_map();
  LevelDir dir;
  dir.write("rooms.txt", "rom\n");
  constexpr std::size_t kCuts = 40;
  for (std::size_t i = 0; i <= kCuts; ++i) {
    // Multiplying before dividing spreads the cuts evenly and makes the last one exact: at i = 40
    // the length is the full size. At i = 0 the file is empty, and that must be refused as well.
    const std::size_t length = full.size() * i / kCuts;
    SCOPED_TRACE(length);
    dir.write("rom.tmj", full.substr(0, length));
    try {
      // A load that returns is right only for the whole text, whose last character is the brace
      // that closes the map. It then has the five instances of tiled_map: two from the object
      // layers and three from tiles.
      const RoomSequence rooms = load_levels(dir.path(), test_objects());
      // Only the whole map is a complete JSON document.
      EXPECT_EQ(length, full.size());
      EXPECT_EQ(rooms.at(0).instances.size(), 5u);
    } catch (const LevelError& error) {
      // If the whole map were refused, its length would not be less than the full size, so this
      // line fails and prints the reason. Other exceptions are not caught and fail the test by
      // themselves.
      EXPECT_LT(length, full.size()) << error.what();
      EXPECT_NE(std::string(error.what()).find("rom.tmj: line "), std::string::npos)
          << error.what();
    }
  }
}

// ---- warnings ------------------------------------------------------------------------------

// A room of the game's own objects, each at (x, y) in the order given.
RoomLayout room_of(const std::string& name,
                   const std::vector<std::tuple<std::string_view, int, int>>& objects) {
  // Builds the layout directly, without a file or the loader, so a test can have rooms of any kind
  // in any order. Every room is given the same size and starts without instances.
  RoomLayout room{name, 1280, 800, {}};
  for (const auto& [obj, x, y] : objects) {
    PlacedInstance placed;
    placed.type = game_objects().find(obj);
    // The layout skips the loader, which would have refused an unknown name. The throw makes a
    // misspelt object in a test show at once, instead of leaving a null type in the room.
    if (placed.type == nullptr) throw std::logic_error("no object " + std::string(obj));
    placed.x = x;
    placed.y = y;
    room.instances.push_back(placed);
  }
  return room;
}

// Each room that a run cannot go on from, by what its place in the sequence makes it, and each
// orbiting key or flag that walls are drawn over; a sequence that lacks nothing gives no line.
TEST(RoomWarnings, NameTheRoomAndWhatItLacks) {
  // Each of the first four rooms has what its place asks for: the boot screen, the title's
  // controller, a player with a flag, and the completion controller. A case then swaps one of them
  // for a lacking room, so any line it gives comes from that room.
  const RoomLayout boot = room_of("rom", {{"romobj", 0, 0}});
  const RoomLayout title = room_of("title", {{"startobj", 0, 0}, {"screen_pl", 36, 418}});
  const RoomLayout level =
      room_of("lv1", {{"wall_obj", 0, 0}, {"pl", 40, 40}, {"flag_obj", 96, 0}});
  const RoomLayout end = room_of("end", {{"timerObj", 0, 0}});
  const RoomLayout empty = room_of("void", {});
  // The place gives a room its role: first is boot, second is title, last is completion, and those
  // between are levels, but a player or a flag makes a room a level wherever it stands. That is
  // why the title with only a player is told it lacks a flag. In the last case the first keyRot
  // and the flag each have the same two walls after them, while the second keyRot comes after both
  // and gives no line.
  const struct {
    const char* what;
    RoomSequence rooms;
    std::vector<std::string> expected;
  } cases[] = {
      {"a whole run", {boot, title, level, end}, {}},
      {"a boot room without its screen",
       {room_of("rom", {{"wall_obj", 0, 0}}), title, level, end},
       {"room \"rom\": the boot room without its boot screen (romobj), which ends it: the game "
        "stays in it"}},
      {"a title without its pad scan",
       {boot, room_of("title", {{"screen_pl", 36, 418}, {"wall_obj", 0, 0}}), level, end},
       {"room \"title\": the title room without its controller (startobj), whose pad scan starts "
        "the run: the game stays in it"}},
      {"a completion room without its pad scan",
       {boot, title, level, empty},
       {"room \"void\": the completion room without its controller (timerObj), whose pad scan "
        "leads back to the boot room: the run stays in it"}},
      {"a level without a flag",
       {boot, title, room_of("lv1", {{"pl", 40, 40}}), end},
       {"room \"lv1\": a level without a flag (flag_obj or flag_obj_rot): its player can never "
        "leave it"}},
      {"a level without a player",
       {boot, title, room_of("lv1", {{"flag_obj_rot", 96, 0}}), end},
       {"room \"lv1\": a level without a player (pl): nothing can reach a flag, and the run "
        "stays in it"}},
      {"an empty level: both lines",
       {boot, title, level, empty, end},
       {"room \"void\": a level without a player (pl)", "room \"void\": a level without a flag"}},
      {"a room holding a player or a flag is a level wherever it is",
       {boot, room_of("title", {{"pl", 40, 40}}), end},
       {"room \"title\": a level without a flag"}},
      {"a second controller moves the run on too", {boot, end, title}, {}},
      {"orbiting keys and flags before walls",
       {boot, title,
        room_of("lv1", {{"keyRot", 0, 0},
                        {"pl", 40, 40},
                        {"flag_obj_rot", 64, 0},
                        {"wall_obj", 96, 0},
                        {"wall_obj_orb", 128, 0},
                        {"keyRot", 160, 0}}),
        end},
       {"room \"lv1\": keyRot at (0, 0) comes before 2 walls in the layout, drawn after it, "
        "which "
        "cover it as it passes: put it in an object layer above the walls",
        "room \"lv1\": flag_obj_rot at (64, 0) comes before 2 walls"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> warnings = room_warnings(c.rooms);
    // The count is checked first, so a warning too many fails as surely as one too few, and the
    // loop cannot run past the shorter list. The full list is printed to show what was said.
    ASSERT_EQ(warnings.size(), c.expected.size()) << ::testing::PrintToString(warnings);
    for (std::size_t i = 0; i < warnings.size(); ++i) {
      // Only the start must match, so a case may give just as much of the line as tells it from
      // the others.
      EXPECT_EQ(warnings[i].rfind(c.expected[i], 0), 0u) << warnings[i];
    }
  }
}

// ---- sprites -------------------------------------------------------------------------------

std::string big_endian(std::uint32_t value) {
  // PNG stores its numbers with the highest byte first. Each cast keeps the lowest 8 bits of the
  // shifted value: 300 is 0x12C and gives the bytes 0, 0, 1 and 0x2C.
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

// The start of a PNG file: the signature and an IHDR chunk (8-bit RGBA; the CRC is not checked,
// the reader stops at the size).
std::string png_header(std::uint32_t width, std::uint32_t height) {
  // The lengths passed to std::string matter: the five bytes after the height contain zeros, and
  // without the count the text would end at the first. The signature takes bytes 0 to 7, the
  // chunk's length 8 to 11, "IHDR" 12 to 15, the width 16 to 19 and the height 20 to 23. The 13 is
  // the size of the chunk's data: 4 + 4 + 5.
  return std::string("\x89PNG\r\n\x1a\n", 8) + big_endian(13) + "IHDR" + big_endian(width) +
         big_endian(height) + std::string("\x08\x06\x00\x00\x00", 5) + big_endian(0);
}

// The files are written out of order and must come back sorted by name, with each id being the
// position in that order. a-b.png belongs to no object and is still listed, while notes.txt is
// passed over. A width of 16384 is accepted here, and 16385 is refused further down.
TEST(LoadSprites, ReadsEverySizeAndOrdersByName) {
  LevelDir dir;
  dir.write("plain.png", png_header(16, 16));
  dir.write("marker.png", png_header(300, 2));
  dir.write("crate.png", png_header(16384, 3));
  dir.write("a-b.png", png_header(1, 9));
  dir.write("notes.txt", "not a sprite");
  const SpriteCatalog sprites = load_sprites(dir.path(), test_objects());
  ASSERT_EQ(sprites.size(), 4u);
  const std::vector<SpriteInfo> expected = {
      {"a-b", 1, 9}, {"crate", 16384, 3}, {"marker", 300, 2}, {"plain", 16, 16}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const SpriteInfo& info = sprites.info(static_cast<SpriteId>(i));
    EXPECT_EQ(info.name, expected[i].name) << i;
    EXPECT_EQ(info.width, expected[i].width) << i;
    EXPECT_EQ(info.height, expected[i].height) << i;
  }
}

// Two of the three objects have their sprite and marker has none. The message is compared whole,
// as it tells the reader what to do; it names both the file that was looked for and the object
// that needs it.
TEST(LoadSprites, MissingSprite) {
  LevelDir dir;
  dir.write("crate.png", png_header(4, 4));
  dir.write("plain.png", png_header(4, 4));
  try {
    load_sprites(dir.path(), test_objects());
    ADD_FAILURE() << "loaded without marker.png";
  } catch (const LevelError& error) {
    EXPECT_EQ(std::string(error.what()),
              dir.file("marker.png") +
                  ": missing sprite for object marker; build nearsight-make-sprites and run it on "
                  "the sprite directory, or restore the file from the repository");
  }
}

// A sprite that objects switch to (a locked wall's) is required like an object's own.
TEST(LoadSprites, MissingExtraSprite) {
  // A registry of its own rather than the shared one, because require_sprite changes the registry
  // and would make every other sprite test need Locked.png.
  ObjectRegistry objects;
  objects.add<Crate>();
  objects.require_sprite("Locked");
  LevelDir dir;
  dir.write("crate.png", png_header(4, 4));
  try {
    load_sprites(dir.path(), objects);
    ADD_FAILURE() << "loaded without Locked.png";
  } catch (const LevelError& error) {
    // No object is called Locked, so the message says "missing sprite Locked", without the "for
    // object" that a missing sprite of an object's own has.
    EXPECT_EQ(std::string(error.what()),
              dir.file("Locked.png") +
                  ": missing sprite Locked; build nearsight-make-sprites and run it on the sprite "
                  "directory, or restore the file from the repository");
  }
  // With the file in place the same directory and registry load, which shows that the missing file
  // was the only fault.
  dir.write("Locked.png", png_header(4, 4));
  EXPECT_TRUE(load_sprites(dir.path(), objects).find("Locked").has_value());
}

// An object that draws texts only, like the screens' controllers.
class Caption : public Instance {
 public:
  // Declared without a sprite, so the loader must not ask for caption.png. The kind is borrowed
  // from the game; the name is what a sprite file would be matched by.
  static constexpr ObjectInfo info = declare_without_sprite("caption", Kind::startobj);
  Caption() : Instance(info) {}
};

TEST(LoadSprites, AnObjectWithoutASpriteNeedsNoFile) {
  ObjectRegistry objects;
  objects.add<Crate>();
  objects.add<Caption>();
  LevelDir dir;
  dir.write("crate.png", png_header(4, 4));
  const SpriteCatalog sprites = load_sprites(dir.path(), objects);
  EXPECT_EQ(sprites.size(), 1u);
  // The object is registered but has no sprite to look up, so find() comes back empty. Code that
  // draws such an object has to expect that.
  EXPECT_FALSE(sprites.find("caption").has_value());
  // The crate still needs its own.
  LevelDir empty;
  // Rules out that the object without a sprite has switched off the check for the others: in an
  // empty directory the crate's file is still missed.
  EXPECT_THROW(load_sprites(empty.path(), objects), LevelError);
}

// Every broken file must be refused with its own path and one of two reasons. If the eight bytes
// of the signature are wrong or cut short, it is not a PNG file; if the signature holds and
// something after it is wrong, the header is corrupt.
TEST(LoadSprites, BadFilesAreRefusedWithTheirPath) {
  const std::string good = png_header(4, 4);
  std::string not_ihdr = good;
  // Bytes 12 to 15 hold the name of the first chunk. The length before it stays at 13, so the name
  // alone is wrong.
  not_ihdr.replace(12, 4, "IDAT");
  std::string long_ihdr = good;
  // Bytes 8 to 11 hold the chunk's length. Here it says 14 instead of 13, while the name and the
  // data stay good.
  long_ihdr.replace(8, 4, big_endian(14));
  // The cut at 20 bytes comes right after the width, so the height is missing. Both sides must be
  // from 1 to 16384: 0 and 16385 are refused, and so is 0x80000000, which would turn negative if
  // it were read as a signed 32-bit number.
  const struct {
    const char* what;
    std::string bytes;
    const char* expected;
  } cases[] = {
      {"empty", "", "not a PNG file"},
      {"another format", "GIF89a\x04\x00\x04\x00", "not a PNG file"},
      {"a damaged signature", "\x89PNG\r\n\x1a\r" + good.substr(8), "not a PNG file"},
      {"truncated in the signature", good.substr(0, 5), "not a PNG file"},
      {"truncated in the header", good.substr(0, 20), "corrupt PNG header"},
      {"another chunk first", not_ihdr, "corrupt PNG header"},
      {"a wrong IHDR length", long_ihdr, "corrupt PNG header"},
      {"zero width", png_header(0, 4), "corrupt PNG header"},
      {"zero height", png_header(4, 0), "corrupt PNG header"},
      {"too wide", png_header(16385, 4), "corrupt PNG header"},
      {"a huge height", png_header(4, 0x80000000u), "corrupt PNG header"},
  };
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.what);
    LevelDir dir;
    // All three objects get a good sprite, so broken.png is the only thing that can fail. No
    // object is named broken, and the file is refused all the same: every PNG in the directory has
    // to be readable, needed or not.
    for (const char* name : {"crate.png", "marker.png", "plain.png"}) dir.write(name, good);
    dir.write("broken.png", bad.bytes);
    try {
      load_sprites(dir.path(), test_objects());
      ADD_FAILURE() << "loaded";
    } catch (const LevelError& error) {
      EXPECT_EQ(std::string(error.what()).rfind(dir.file("broken.png") + ": " + bad.expected, 0),
                0u)
          << error.what();
    }
  }
}

// A missing sprite directory must come out as a LevelError that names the directory, and not as a
// file system exception or as a missing sprite.
TEST(LoadSprites, UnreadableDirectory) {
  LevelDir dir;
  try {
    load_sprites(dir.path() / "nowhere", test_objects());
    ADD_FAILURE() << "loaded";
  } catch (const LevelError& error) {
    EXPECT_NE(std::string(error.what()).find("nowhere: cannot read the sprite directory"),
              std::string::npos)
        << error.what();
  }
}

}  // namespace
}  // namespace nearsight
