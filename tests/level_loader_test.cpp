/*
 * Checks the loading of a level directory and of a sprite directory by writing small files to
 * disk, loading them and comparing the result or the error message. The string helpers nest from
 * the inside out: properties go into objects, objects into layers and layers into a map, which a
 * temporary directory then stores beside the room list. A registry of three small object types
 * stands in for the game's own, and the type pointers in the loaded rooms are compared with the
 * ones it hands out. Failures are expected as LevelError, whose text is searched for the file, the
 * place and the reason. The sprite tests reuse the same directory and registry with hand-made PNG
 * headers.
 */
#include "level/level_loader.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "registry/registry.hpp"

namespace nearsight {
namespace {

namespace fs = std::filesystem;

// Objects of our own, so the tests do not move when the game's objects change: one with a whole
// and a real field, one with a 64-bit whole field, one with none.
class Crate : public Instance {
 public:
  // The declared name serves twice: it is the class a map gives an object and the name of the
  // sprite file the object requires, crate.png.
  static constexpr ObjectInfo info = declare("crate", Kind::wall_obj, kSolid);
  Crate() : Instance(info) {}
  // The names given here are the ones a map's properties may use, and the type of the member
  // decides what values pass: 1.5 is refused for hp, a whole field, while 2.5 is taken for speed.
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
  // A 64-bit field must follow the whole-number rule as an int does: 12.0 passes because it has no
  // fraction, 0.25 is refused.
  void visit_fields(FieldVisitor& visitor) override { visitor.field("count", count); }
  std::int64_t count = 0;
};

class Plain : public Instance {
 public:
  static constexpr ObjectInfo info = declare("plain", Kind::spike_obj);
  Plain() : Instance(info) {}
};

const ObjectRegistry& test_objects() {
  // Built on the first call and shared by all later ones. The tests compare a placed object's type
  // pointer with the result of find(), which works only while both come from the same registry, so
  // this must not build a new one per call.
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
  LevelDir() {
    // mkdtemp overwrites the six X's in place with a unique ending, so it needs a writable string,
    // and the name is stored only after the call has filled it in.
    std::string pattern = (fs::temp_directory_path() / "nearsight-levels-XXXXXX").string();
    // A throw here leaves the constructor, so the destructor does not run and there is no
    // directory to remove.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~LevelDir() {
    // The overload taking an error code reports a failed removal there instead of throwing; an
    // exception leaving a destructor would end the whole test program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  // The object owns its directory. A copy would delete the same path when it went out of scope,
  // while the first still used it.
  LevelDir(const LevelDir&) = delete;
  LevelDir& operator=(const LevelDir&) = delete;

  // Replaces a file of the same name, which the truncation test relies on. Binary mode keeps the
  // bytes as given, as the \r\n in a room list and the zero bytes of a PNG header need.
  void write(const std::string& name, const std::string& text) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out << text;
  }
  [[nodiscard]] const fs::path& path() const { return path_; }
  // The full path as text, the form in which the loader's messages begin.
  [[nodiscard]] std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// A finite map of `width` x `height` tiles of 8 x 16 pixels (tiles unlike in width and height,
// so a swapped axis shows).
std::string map_json(const std::string& layers, const std::string& extra = {}, int width = 10,
                     int height = 5) {
  // `layers` is a comma-separated list without its brackets. `extra` lands before the "layers"
  // key, so when it is not empty it must end with a comma of its own. The default 10 x 5 tiles
  // make a room of 80 x 80 pixels; swapped tile sizes would give 160 x 40.
  return R"({"width": )" + std::to_string(width) + R"(, "height": )" + std::to_string(height) +
         R"(, "tilewidth": 8, "tileheight": 16, )" + extra + R"("layers": [)" + layers + "]}";
}

std::string object_layer(const std::string& name, const std::string& objects) {
  // The name is worth choosing with care, since error messages quote it; an empty `objects` gives
  // a layer that places nothing.
  return R"({"type": "objectgroup", "name": ")" + name + R"(", "objects": [)" + objects + "]}";
}

std::string object(int id, const std::string& type, int x, int y,
                   const std::string& properties = {}) {
  // Width and height are a fixed 99, unlike any size the tests expect, because an object takes
  // nothing but its position, class and properties from the map here.
  return R"({"id": )" + std::to_string(id) + R"(, "type": ")" + type + R"(", "x": )" +
         std::to_string(x) + R"(, "y": )" + std::to_string(y) +
         R"(, "width": 99, "height": 99, "properties": [)" + properties + "]}";
}

std::string property(const std::string& name, const std::string& type, const std::string& value) {
  // The value is pasted in as raw JSON, so 3 and true go in bare while a string must bring its own
  // quotes, as "\"fast\"" does.
  return R"({"name": ")" + name + R"(", "type": ")" + type + R"(", "value": )" + value + "}";
}

// The message of the LevelError that loading `dir` throws, or "" after a failure if none.
std::string load_error(const LevelDir& dir, const ObjectRegistry& objects = test_objects()) {
  // Only LevelError is caught. An exception of another type escapes and fails the test, which is
  // wanted: bad input has to come out as a LevelError.
  try {
    load_levels(dir.path(), objects);
  } catch (const LevelError& error) {
    return error.what();
  }
  // ADD_FAILURE records the failure without stopping, so the caller goes on with an empty message
  // and its own checks fail as well.
  ADD_FAILURE() << "loading did not fail";
  return {};
}

TEST(LoadLevels, TwoRoomsInLayerAndFileOrder) {
  LevelDir dir;
  // The list mixes what must be skipped: leading blanks and a tab, a comment after a name, an
  // empty line, a comment line and a carriage return. Two names remain, rom and lv1.
  dir.write("rooms.txt", "  rom   # the title room\n\n# between\n\tlv1\r\n");
  // The ids run 4, 2, 9 on purpose: the expected order is crate, plain, marker, so sorting by id
  // would show.
  dir.write("rom.tmj", map_json(object_layer("back", object(4, "crate", 16, 32) + "," +
                                                         object(2, "plain", 0, 0)) +
                                "," + object_layer("front", object(9, "marker", 24, 48))));
  // Properties of several types on one object: whole, real and boolean values all end up as
  // doubles, and `instance` is taken out as the object's number.
  dir.write("lv1.tmj",
            map_json(object_layer("all", object(1, "crate", 8, 16,
                                                property("hp", "int", "3") + "," +
                                                    property("instance", "int", "7") + "," +
                                                    property("speed", "float", "2.5") + "," +
                                                    property("hp", "int", "4") + "," +
                                                    property("count", "bool", "true"))),
                     {}, 3, 2));

  const RoomSequence rooms = load_levels(dir.path(), test_objects());
  ASSERT_EQ(rooms.size(), 2u);
  EXPECT_EQ(rooms[0].name, "rom");
  // 10 tiles of 8 pixels across and 5 tiles of 16 down: both come to 80.
  EXPECT_EQ(rooms[0].width, 80);
  EXPECT_EQ(rooms[0].height, 80);
  // Fatal on a mismatch, because the next lines index three elements.
  ASSERT_EQ(rooms[0].instances.size(), 3u);
  // std::tie makes a tuple of references, so the three names refer to the instances inside `rooms`
  // and copy nothing; they are valid as long as `rooms` is.
  const auto& [first, second, third] =
      std::tie(rooms[0].instances[0], rooms[0].instances[1], rooms[0].instances[2]);
  EXPECT_EQ(first.type, test_objects().find("crate"));
  EXPECT_EQ(first.x, 16);
  EXPECT_EQ(first.y, 32);
  EXPECT_EQ(second.type, test_objects().find("plain"));
  EXPECT_EQ(third.type, test_objects().find("marker"));
  EXPECT_EQ(third.x, 24);
  EXPECT_EQ(third.y, 48);
  EXPECT_FALSE(first.instance_number.has_value());
  EXPECT_TRUE(first.parameters.empty());

  EXPECT_EQ(rooms[1].name, "lv1");
  // 3 x 8 = 24 and 2 x 16 = 32, so this room, unlike the first, also tells width from height in
  // the result.
  EXPECT_EQ(rooms[1].width, 24);
  EXPECT_EQ(rooms[1].height, 32);
  ASSERT_EQ(rooms[1].instances.size(), 1u);
  const PlacedInstance& crate = rooms[1].instances[0];
  EXPECT_EQ(crate.instance_number, 7);
  // In file order, a repeated one kept, `instance` left out; `count` is not a crate field but
  // another object's, so it is kept and changes nothing at run time.
  ASSERT_EQ(crate.parameters.size(), 4u);
  // The order counts, since parameters are applied one after another and a later value for the
  // same field wins: hp is set to 3, then to 4. The boolean true becomes 1.0.
  const std::vector<std::pair<std::string, double>> expected = {
      {"hp", 3.0}, {"speed", 2.5}, {"hp", 4.0}, {"count", 1.0}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(crate.parameters[i].field, expected[i].first) << i;
    EXPECT_EQ(crate.parameters[i].value, expected[i].second) << i;
  }
}

TEST(LoadLevels, ClassKeyAndWholeFloatPositions) {
  LevelDir dir;
  dir.write("rooms.txt", "rom\n");
  // An empty "type" must not hide the "class" beside it. 40.0 is written as a float but is whole,
  // so it is a legal position, and -8 shows that a position may lie outside the room.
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

TEST(LoadLevels, GroupLayersAreWalkedDepthFirstInFileOrder) {
  LevelDir dir;
  dir.write("rooms.txt", "rom\n");
  // Each object's x is its expected place in the order, 1 to 5, which lets a single loop check the
  // walk. The inner group sits between g1 and g2, so visiting a layer's objects before its
  // subgroups would give 1, 2, 4, 3, 5.
  const std::string inner = R"({"type": "group", "name": "inner", "layers": [)" +
                            object_layer("deep", object(3, "marker", 3, 0)) + "]}";
  const std::string outer = R"({"type": "group", "name": "outer", "layers": [)" +
                            object_layer("g1", object(2, "plain", 2, 0)) + "," + inner + "," +
                            object_layer("g2", object(4, "crate", 4, 0)) + "]}";
  // The image layer holds no objects and has to be passed over without an error and without
  // disturbing the order around it.
  dir.write("rom.tmj", map_json(object_layer("top", object(1, "crate", 1, 0)) + "," + outer + "," +
                                R"({"type": "imagelayer", "name": "sky", "image": "sky.png"},)" +
                                object_layer("last", object(5, "plain", 5, 0))));
  const RoomSequence rooms = load_levels(dir.path(), test_objects());
  ASSERT_EQ(rooms.at(0).instances.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(rooms[0].instances[i].x, i + 1) << i;
  EXPECT_EQ(rooms[0].instances[2].type, test_objects().find("marker"));
}

std::string nested_groups(int depth) {
  // Wraps one object layer in `depth` groups from the inside out: g0 is the innermost and the last
  // one added is the outermost. With 33 groups, g32 is outside and g0 is the 33rd level, which is
  // why the error for too deep a map names g0.
  std::string layers = object_layer("leaf", object(1, "plain", 7, 9));
  for (int i = 0; i < depth; ++i) {
    layers =
        R"({"type": "group", "name": "g)" + std::to_string(i) + R"(", "layers": [)" + layers + "]}";
  }
  return map_json(layers);
}

TEST(LoadLevels, GroupsNestUpTo32Deep) {
  LevelDir dir;
  dir.write("rooms.txt", "rom\n");
  // The deepest nesting still accepted; the error cases try 33.
  dir.write("rom.tmj", nested_groups(32));
  const RoomSequence rooms = load_levels(dir.path(), test_objects());
  ASSERT_EQ(rooms.at(0).instances.size(), 1u);
  EXPECT_EQ(rooms[0].instances[0].x, 7);
  EXPECT_EQ(rooms[0].instances[0].y, 9);
}

// Two tilesets (the second's tiles start at 10); one classed tile flipped, so its flags must be
// masked off; a tile without a class places nothing.
std::string tiled_map() {
  // A tile's number in the map is its tileset's firstgid plus its own id: 1 is the crate, 2 the
  // tile without a class and 12, that is 10 + 2, the marker. The text ends with a comma because it
  // goes in front of "layers".
  const std::string tilesets = R"("tilesets": [
    {"firstgid": 1, "name": "a", "tiles": [{"id": 0, "type": "crate"}, {"id": 1}]},
    {"firstgid": 10, "name": "b", "tiles": [{"id": 2, "class": "marker"}]}], )";
  // Six cells in rows of three. 0 is an empty cell, and 2147483660 is 2147483648 + 12, the
  // horizontal flip flag in the top bit over tile 12. Three cells place an object: the two with 1
  // and the flipped one.
  const std::string tiles = R"({"type": "tilelayer", "name": "floor", "width": 3, "height": 2,
      "data": [0, 1, 2,
               2147483660, 0, 1]})";  // 2147483660 = tile 12 flipped horizontally
  // An object layer on either side of the tiles shows that their objects are placed where the
  // layer stands, neither first nor last.
  return map_json(object_layer("before", object(1, "plain", 100, 100)) + "," + tiles + "," +
                      object_layer("after", object(2, "plain", 200, 200)),
                  tilesets, 3, 2);
}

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
  // Positions are column x 8 and row x 16: the flipped marker in row 1, column 0 lands at (0, 16)
  // and the last crate, in column 2, at (16, 16).
  const std::vector<Expected> expected = {
      {"plain", 100, 100},  // the object layer above the tiles
      {"crate", 8, 0},      // row 0, column 1
      {"marker", 0, 16},    // row 1, column 0
      {"crate", 16, 16},    // row 1, column 2
      {"plain", 200, 200},  // the object layer below
  };
  // Must stop the test on a mismatch, or the loop would read past the end of the shorter list.
  ASSERT_EQ(placed.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(placed[i].type, test_objects().find(expected[i].type)) << i;
    EXPECT_EQ(placed[i].x, expected[i].x) << i;
    EXPECT_EQ(placed[i].y, expected[i].y) << i;
  }
}

TEST(LoadLevels, TheGameObjectsLoad) {
  LevelDir dir;
  dir.write("rooms.txt", "rom\n");
  dir.write("rom.tmj",
            map_json(object_layer("a", object(1, "pl", 8, 8) + "," + object(2, "wall_obj", 0, 0))));
  // The one test that uses the registry of the real game, so it relies on two of its object names
  // and on nothing else about them.
  const RoomSequence rooms = load_levels(dir.path(), game_objects());
  ASSERT_EQ(rooms.at(0).instances.size(), 2u);
  EXPECT_EQ(rooms[0].instances[0].type->name, "pl");
  EXPECT_EQ(rooms[0].instances[1].type->name, "wall_obj");
}

// One broken level directory and the parts its message must hold. The files are written as they
// stand, so `maps` may lack a listed room or hold one that is not listed.
struct ErrorCase {
  const char* what;
  std::string rooms;                        // rooms.txt
  std::map<std::string, std::string> maps;  // file name -> text
  std::vector<std::string> expected;        // each must be in the message
};

// The layer is named "things", which the expected messages quote.
std::string one_object(const std::string& json_object) {
  return map_json(object_layer("things", json_object));
}

// Puts the object at the origin with id 5, hence the "object 5" in the expected messages.
std::string with_property(const std::string& type, const std::string& properties) {
  return one_object(object(5, type, 0, 0, properties));
}

// Columns count characters from 1: in the multi-byte case the x is the 17th character but the 19th
// byte. Objects without an id, layers and tile cells count from 0, so the fourth tile of a layer
// two wide is row 1, column 1. In the deep case six characters precede the brackets, so column 262
// is the 256th bracket, level 257 with the brace. Instance numbers must be unique over all the
// maps, not just within one.
std::vector<ErrorCase> error_cases() {
  // A map that loads, for the cases where the fault is in the room list or in which maps exist.
  const std::string good = one_object(object(1, "crate", 0, 0));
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
      {"fractional position",
       "rom\n",
       {{"rom.tmj", one_object(R"({"id": 3, "type": "crate", "x": 1.5, "y": 0})")}},
       {"rom.tmj: object 3: x position is not whole"}},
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
      {"duplicate instance number across two maps",
       "rom\nlv1\n",
       {{"rom.tmj", one_object(object(1, "crate", 0, 0, property("instance", "int", "7")))},
        {"lv1.tmj", map_json(object_layer(
                        "others", object(2, "plain", 0, 0, property("instance", "int", "7"))))}},
       {"lv1.tmj: object 2 (layer \"others\"): instance number 7 is already used by ",
        "rom.tmj: object 1 (layer \"things\")"}},
      {"room with no map",
       "rom\n# later\nlv1\n",
       {{"rom.tmj", good}},
       {"rooms.txt: line 3: room \"lv1\" has no map", "lv1.tmj"}},
      {"map with no room",
       "rom\n",
       {{"rom.tmj", good}, {"extra.tmj", good}},
       {"extra.tmj: map with no room"}},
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
      {"tile of no tileset",
       "rom\n",
       {{"rom.tmj", map_json(R"({"type": "tilelayer", "name": "floor", "width": 1, "height": 1,
                                 "data": [5]})")}},
       {"rom.tmj: layer \"floor\": row 0, column 0: tile 5 belongs to no tileset"}},
  };
}

TEST(LoadLevels, ErrorsNameTheFileAndThePlace) {
  for (const ErrorCase& error : error_cases()) {
    SCOPED_TRACE(error.what);
    // A new directory for each case: a map left from an earlier one would be reported as a map
    // with no room and hide the error under test.
    LevelDir dir;
    dir.write("rooms.txt", error.rooms);
    for (const auto& [name, text] : error.maps) dir.write(name, text);
    const std::string message = load_error(dir);
    // Every message starts with the path of a file of the level directory.
    EXPECT_EQ(message.rfind(dir.path().string() + "/", 0), 0u) << message;
    // The parts are looked for one by one, wherever they stand, so the wording between them may
    // change without breaking the test. A missing part does not stop the loop, so all the missing
    // ones are reported.
    for (const std::string& part : error.expected) {
      EXPECT_NE(message.find(part), std::string::npos)
          << "missing: " << part << "\nin: " << message;
    }
  }
}

TEST(LoadLevels, ParameterValuesLoadUpToTheLimit) {
  LevelDir dir;
  dir.write("rooms.txt", "rom\n");
  // Both limits are inclusive. `count` is a whole field of the marker, but on a crate it is no
  // field at all, so the whole-number rule does not apply and -0.5 is kept.
  dir.write("rom.tmj", with_property("crate", property("hp", "int", "1000000") + "," +
                                                  property("speed", "float", "-1000000") + "," +
                                                  property("count", "float", "-0.5")));
  const RoomSequence rooms = load_levels(dir.path(), test_objects());
  const auto& parameters = rooms.at(0).instances.at(0).parameters;
  ASSERT_EQ(parameters.size(), 3u);
  EXPECT_EQ(parameters[0].value, 1'000'000.0);
  EXPECT_EQ(parameters[1].value, -1'000'000.0);
  EXPECT_EQ(parameters[2].value, -0.5);
}

TEST(LoadLevels, MissingDirectoryOrRoomList) {
  LevelDir dir;
  // A path inside the test's own directory that is not created, so it is sure to be missing.
  const fs::path nowhere = dir.path() / "nowhere";
  try {
    load_levels(nowhere, test_objects());
    ADD_FAILURE() << "a missing directory loaded";
  } catch (const LevelError& error) {
    // rfind with position 0 can match only at the start, which makes this a test that the message
    // begins with the path.
    EXPECT_EQ(std::string(error.what()).rfind(nowhere.string() + ": cannot read", 0), 0u)
        << error.what();
  }
  // Nothing has been written to `dir`, so the directory can be read and it is the room list that
  // is missing. The message has to name that file, not the directory.
  const std::string message = load_error(dir);
  EXPECT_EQ(message.rfind(dir.file("rooms.txt") + ": cannot be read", 0), 0u) << message;
}

// A good map, padded with spaces to one byte more than `size`.
std::string good_map_padded(std::size_t size) {
  std::string text = one_object(object(1, "crate", 0, 0));
  // JSON allows blanks after the document, so the padding keeps it valid. `size` must be at least
  // the length of the map itself, or resize would cut it instead.
  text.resize(size + 1, ' ');
  return text;
}

TEST(LoadLevels, RefusesFilesOver16MiB) {
  LevelDir dir;
  dir.write("rooms.txt", "rom\n");
  // Valid JSON all the same: the size alone is refused, before parsing.
  dir.write("rom.tmj", good_map_padded(16 * 1024 * 1024));
  // The file is 16 x 1024 x 1024 + 1 = 16777217 bytes, the smallest that is over the limit.
  const std::string message = load_error(dir);
  EXPECT_NE(message.find(dir.file("rom.tmj") + ": larger than 16 MiB"), std::string::npos)
      << message;
}

TEST(LoadLevels, TruncatedMapsLoadOrThrowLevelError) {
  // The text ends with the brace that closes the map, so a prefix that lacks even one character is
  // incomplete.
  const std::string full = tiled_map();
  LevelDir dir;
  dir.write("rooms.txt", "rom\n");
  constexpr std::size_t kCuts = 40;
  // Runs 41 times, from the empty file at 0 to the whole map at 40. Multiplying before dividing
  // makes the last length exactly full.size(); dividing first would round down and could miss it.
  for (std::size_t i = 0; i <= kCuts; ++i) {
    const std::size_t length = full.size() * i / kCuts;
    SCOPED_TRACE(length);
    dir.write("rom.tmj", full.substr(0, length));
    try {
      const RoomSequence rooms = load_levels(dir.path(), test_objects());
      // Only the whole map is a complete JSON document.
      EXPECT_EQ(length, full.size());
      // The whole map places the same five objects as in the tile layer test.
      EXPECT_EQ(rooms.at(0).instances.size(), 5u);
    } catch (const LevelError& error) {
      // Reached with the full length only if a good map was refused, which is a failure.
      EXPECT_LT(length, full.size()) << error.what();
      // The "line" after the file name shows that the JSON parser refused the text and said where,
      // rather than a later check stumbling over a half-read map.
      EXPECT_NE(std::string(error.what()).find("rom.tmj: line "), std::string::npos)
          << error.what();
    }
  }
}

// ---- sprites -------------------------------------------------------------------------------

std::string big_endian(std::uint32_t value) {
  // Most significant byte first, as PNG stores its numbers: 300 becomes 00 00 01 2C. Building the
  // string from a list of characters keeps the zero bytes.
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

// The start of a PNG file: the signature and an IHDR chunk (8-bit RGBA; the CRC is not checked,
// the reader stops at the size).
std::string png_header(std::uint32_t width, std::uint32_t height) {
  // The length field is at offset 8, the chunk type at 12, the width at 16 and the height at 20,
  // and the tests that damage a header use these offsets. 13 is the chunk's size: 4 + 4 for the
  // dimensions and 5 more bytes. Those five are given with an explicit length because they contain
  // zeros, at which a plain C string would end.
  return std::string("\x89PNG\r\n\x1a\n", 8) + big_endian(13) + "IHDR" + big_endian(width) +
         big_endian(height) + std::string("\x08\x06\x00\x00\x00", 5) + big_endian(0);
}

TEST(LoadSprites, ReadsEverySizeAndOrdersByName) {
  LevelDir dir;
  dir.write("plain.png", png_header(16, 16));
  // 300 and 16384 do not fit in one byte, so a reader that took just the lowest byte of a size
  // would be caught.
  dir.write("marker.png", png_header(300, 2));
  dir.write("crate.png", png_header(16384, 3));
  // Belongs to no registered object and is loaded all the same; the text file beside it is passed
  // over.
  dir.write("a-b.png", png_header(1, 9));
  dir.write("notes.txt", "not a sprite");
  const SpriteCatalog sprites = load_sprites(dir.path(), test_objects());
  ASSERT_EQ(sprites.size(), 4u);
  const std::vector<SpriteInfo> expected = {
      {"a-b", 1, 9}, {"crate", 16384, 3}, {"marker", 300, 2}, {"plain", 16, 16}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // A sprite's id is its place in name order, counted from 0, whatever order the files were
    // written in.
    const SpriteInfo& info = sprites.info(static_cast<SpriteId>(i));
    EXPECT_EQ(info.name, expected[i].name) << i;
    EXPECT_EQ(info.width, expected[i].width) << i;
    EXPECT_EQ(info.height, expected[i].height) << i;
  }
}

TEST(LoadSprites, MissingSprite) {
  LevelDir dir;
  dir.write("crate.png", png_header(4, 4));
  // The other two sprites are there, so marker.png is the one file that can be reported.
  dir.write("plain.png", png_header(4, 4));
  try {
    load_sprites(dir.path(), test_objects());
    ADD_FAILURE() << "loaded without marker.png";
  } catch (const LevelError& error) {
    // Compared whole, since the message also tells the reader how to get the file back.
    EXPECT_EQ(std::string(error.what()),
              dir.file("marker.png") +
                  ": missing sprite for object marker; build nearsight-make-sprites and run it on "
                  "the sprite directory, or restore the file from the repository");
  }
}

// A sprite that objects switch to (a locked wall's) is required like an object's own.
TEST(LoadSprites, MissingExtraSprite) {
  ObjectRegistry objects;
  objects.add<Crate>();
  // Required by name without an object behind it, so the message says "missing sprite Locked" and
  // mentions no object.
  objects.require_sprite("Locked");
  LevelDir dir;
  dir.write("crate.png", png_header(4, 4));
  try {
    load_sprites(dir.path(), objects);
    ADD_FAILURE() << "loaded without Locked.png";
  } catch (const LevelError& error) {
    EXPECT_EQ(std::string(error.what()),
              dir.file("Locked.png") +
                  ": missing sprite Locked; build nearsight-make-sprites and run it on the sprite "
                  "directory, or restore the file from the repository");
  }
  // With the file added the same directory loads, which shows that nothing else was missing.
  dir.write("Locked.png", png_header(4, 4));
  EXPECT_TRUE(load_sprites(dir.path(), objects).find("Locked").has_value());
}

// An object that draws texts only, like the screens' controllers.
class Caption : public Instance {
 public:
  // This form of declaration is what frees the object from needing caption.png; the plain
  // declare() used by the crate asks for a file.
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
  // The catalog holds the crate alone: an object without a sprite adds no entry, not even an empty
  // one.
  EXPECT_EQ(sprites.size(), 1u);
  EXPECT_FALSE(sprites.find("caption").has_value());
  // The crate still needs its own.
  LevelDir empty;
  EXPECT_THROW(load_sprites(empty.path(), objects), LevelError);
}

TEST(LoadSprites, BadFilesAreRefusedWithTheirPath) {
  const std::string good = png_header(4, 4);
  std::string not_ihdr = good;
  // Offset 12 is the chunk type: the length and the data stay right, but the first chunk is not
  // the header.
  not_ihdr.replace(12, 4, "IDAT");
  std::string long_ihdr = good;
  // Offset 8 is the chunk length, here 14 instead of 13.
  long_ihdr.replace(8, 4, big_endian(14));
  // The two messages split at the signature: a file whose first eight bytes are missing or wrong
  // is no PNG, and one that goes wrong after them is a corrupt one. Cutting at 20 leaves the width
  // but not the height. 16385 is one more than the largest width accepted above, and 0x80000000
  // would turn negative if it were read as a signed number.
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
    // The sprites the objects need are all good, so the one file that can be refused is
    // broken.png. It belongs to no object, which shows that sprites nobody asked for are checked
    // too.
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

TEST(LoadSprites, UnreadableDirectory) {
  LevelDir dir;
  try {
    load_sprites(dir.path() / "nowhere", test_objects());
    ADD_FAILURE() << "loaded";
  } catch (const LevelError& error) {
    // A directory that cannot be read has its own message, so it is not mistaken for one in which
    // a sprite is missing.
    EXPECT_NE(std::string(error.what()).find("nowhere: cannot read the sprite directory"),
              std::string::npos)
        << error.what();
  }
}

}  // namespace
}  // namespace nearsight
