// Rooms and game flow: room entry, kinds, the frame loop's order, removal, requests, box queries
// and the state that outlives a room.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "flow/player.hpp"
#include "support/test_rooms.hpp"

namespace nearsight::testing {
namespace {

using Type = RoomRequest::Type;

// A test object whose handlers are given by the test. It belongs to no kind but its own.
struct Probe : Instance {
  static constexpr ObjectInfo info{"probe", 0};
  Probe() : Instance(info) {}

  static inline std::function<void(Room&, Probe&)> on_create;
  static inline std::function<void(Room&, Probe&)> on_update;
  static inline std::function<void(Room&, Probe&, Instance&)> on_touch;
  static inline std::vector<std::string> log;

  void create(Room& room) override {
    value = 7;
    if (on_create) on_create(room, *this);
  }
  void update(Room& room) override {
    log.push_back("update " + std::to_string(id()));
    if (on_update) on_update(room, *this);
  }
  [[nodiscard]] KindMask touches() const override { return on_touch ? kPlayer : 0; }
  void touch(Room& room, Instance& other) override {
    log.push_back("touch " + std::to_string(id()));
    on_touch(room, *this, other);
  }
  void draw(Room& room) override {
    log.push_back("draw " + std::to_string(id()));
    room.services().draw_sprite(*this);
  }
  void visit_fields(FieldVisitor& visitor) override {
    visitor.field("value", value);
    visitor.field("real", real);
  }

  int value = 0;
  double real = 0.5;
  std::size_t seen_at_creation = 0;
};

const ObjectType kProbe{"probe", [] { return std::unique_ptr<Instance>(new Probe()); }};

class GameFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    Probe::on_create = nullptr;
    Probe::on_update = nullptr;
    Probe::on_touch = nullptr;
    Probe::log.clear();
  }
  static SpriteCatalog sprites() {
    SpriteCatalog catalog = test_sprites();
    catalog.add("probe", 10, 10);
    return catalog;
  }
};

TEST_F(GameFlow, EntryCreatesInLayoutOrderWithDefaultsThenParameters) {
  Probe::on_create = [](Room& room, Probe& probe) {
    probe.seen_at_creation = room.instances().size();
  };
  TestGame game({RoomBuilder("lv")
                     .place(&kProbe, 0, 0)
                     .place(&kProbe, 10, 0, {{"value", 3}, {"real", 2.25}, {"value", 4}})
                     .place(&kProbe, 20, 0, {{"hz", 0}})  // a field the probe lacks: no effect
                     .build()},
                sprites());
  game.start();
  const auto& instances = game.room().instances();
  ASSERT_EQ(instances.size(), 3u);
  const int expected_value[] = {7, 4, 7};
  const double expected_real[] = {0.5, 2.25, 0.5};
  for (int i = 0; i < 3; ++i) {
    const auto& probe = static_cast<const Probe&>(*instances[i]);
    EXPECT_EQ(probe.id(), i);
    EXPECT_EQ(probe.x, 10 * i);
    EXPECT_EQ(probe.box(), (Box{10 * i, 0, 10, 10}));
    // Each instance is in the room before its creation runs, after those placed before it.
    EXPECT_EQ(probe.seen_at_creation, static_cast<std::size_t>(i + 1));
    EXPECT_EQ(probe.value, expected_value[i]);
    EXPECT_EQ(probe.real, expected_real[i]);
  }
}

TEST_F(GameFlow, KindsFollowTheObjects) {
  const struct {
    const char* obj;
    KindMask is;
    KindMask is_not;
  } cases[] = {
      {"wall_obj", kSolid | kWall, kHazard | kPlayer | kFlag},
      {"spike_obj", kHazard, kSolid | kPlayer},
      {"pl", kPlayer, kSolid | kHazard | kFlag},
      {"flag_obj", kFlag, kSolid | kHazard},
      // A key that were a solid or a hazard could never be taken.
      {"keyObj", kKey, kSolid | kHazard | kWall},
      // The moving block is a wall (it runs the wall's creation and update first) and a solid.
      {"movingblock", kSolid | kWall, kHazard | kPlayer},
      // The orbiting walls are solids but no plain walls: they have no distance factor to set.
      {"wall_obj_orb", kSolid, kWall | kHazard | kPlayer},
      {"wall_obj_ant", kSolid, kWall | kHazard | kPlayer},
      // The orbiting flag and key are found by every test for flags and keys.
      {"flag_obj_rot", kFlag, kSolid | kHazard},
      {"keyRot", kKey, kSolid | kHazard | kWall},
      // A creeper tests for solids without leaving itself out, so it must not be one.
      {"creeper", kHazard | kCreeper, kSolid | kPlayer},
  };
  for (const auto& c : cases) {
    const auto inst = object(c.obj)->make();
    EXPECT_EQ(inst->kinds() & c.is, c.is) << c.obj;
    EXPECT_EQ(inst->kinds() & c.is_not, 0u) << c.obj;
    EXPECT_EQ(inst->obj(), c.obj);
  }
}

TEST_F(GameFlow, FrameRunsUpdatesThenTouchesThenDraws) {
  Probe::on_touch = [](Room&, Probe&, Instance&) {};
  TestGame game(
      {RoomBuilder("lv").place(&kProbe, 0, 0).place(&kProbe, 100, 100).place("pl", 0, 0).build()},
      sprites());
  game.start();
  game.frame();
  const std::vector<std::string> expected = {"update 0", "update 1", "touch 0", "draw 0", "draw 1"};
  EXPECT_EQ(Probe::log, expected);
}

TEST_F(GameFlow, RemovedInstancesAreFoundByNothingAndReturnOnRestart) {
  // Probe 0 removes itself in its update; probe 1, updated after it, looks for it.
  bool found_after_removal = true;
  Probe::on_update = [&](Room& room, Probe& probe) {
    if (probe.id() == 0) {
      probe.remove();
      probe.value = 99;  // the handler runs to its end
    } else {
      found_after_removal = room.overlaps(Box{0, 0, 10, 10}, Probe::info.kinds | kSolid) ||
                            room.first_overlap(Box{0, 0, 10, 10}, ~KindMask{0}) != nullptr;
    }
  };
  TestGame game({RoomBuilder("lv").place(&kProbe, 0, 0).place(&kProbe, 50, 0).build()}, sprites());
  game.start();
  game.frame();
  EXPECT_FALSE(found_after_removal);
  const std::vector<std::string> first = {"update 0", "update 1", "draw 1"};
  EXPECT_EQ(Probe::log, first);
  ASSERT_EQ(game.room().instances().size(), 1u);   // swept after the frame
  EXPECT_EQ(game.room().instances()[0]->id(), 1);  // ids stay the layout's

  Probe::on_update = [](Room& room, Probe&) { room.request_restart(); };
  game.frame();
  EXPECT_EQ(game.room().instances().size(), 2u);
}

TEST_F(GameFlow, TheLastRequestOfTheFrameCounts) {
  struct Case {
    const char* name;
    std::vector<std::function<void(Room&)>> requests;  // made by probes 0, 1, ... in order
    int from_room;
    Type type;
    int to_room;
  };
  const auto next = [](Room& r) { r.request_next(); };
  const auto restart = [](Room& r) { r.request_restart(); };
  const auto rom = [](Room& r) { r.request_room("rom"); };
  const auto nowhere = [](Room& r) { r.request_room("no_such_room"); };
  const Case cases[] = {
      {"next", {next}, 1, Type::next, 2},
      {"restart", {restart}, 1, Type::restart, 1},
      {"next_then_restart", {next, restart}, 1, Type::restart, 1},
      {"restart_then_next", {restart, next}, 1, Type::next, 2},
      {"named_rom", {next, rom}, 2, Type::named, 0},
      {"unknown_name_is_ignored", {nowhere}, 1, Type::none, 1},
      {"next_from_the_last_room_wraps", {next}, 2, Type::next, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    Probe::on_update = [&c](Room& room, Probe& probe) {
      c.requests[static_cast<std::size_t>(probe.id())](room);
    };
    RoomBuilder busy("busy");
    for (std::size_t i = 0; i < c.requests.size(); ++i) busy.place(&kProbe, 0, 0);
    RoomSequence rooms{RoomBuilder("rom").build(), RoomBuilder("lv1").build(),
                       RoomBuilder("end").build()};
    rooms[static_cast<std::size_t>(c.from_room)].instances = busy.build().instances;
    TestGame game(std::move(rooms), sprites());
    game.start(c.from_room);
    game.frame();
    EXPECT_EQ(game.last_request().type, c.type) << c.name;
    EXPECT_EQ(game.room().index(), c.to_room) << c.name;
    // A request interrupts nothing: every probe ran its update.
    EXPECT_EQ(std::count(Probe::log.begin(), Probe::log.end(),
                         "update " + std::to_string(c.requests.size() - 1)),
              1)
        << c.name;
  }
}

TEST_F(GameFlow, TouchRunsForEachOverlappingPlayerUntilRemoved) {
  int touches = 0;
  Probe::on_touch = [&](Room&, Probe& probe, Instance& other) {
    EXPECT_TRUE(other.is(kPlayer));
    if (++touches == 1) probe.remove();
  };
  TestGame game(
      {RoomBuilder("lv").place("pl", 0, 0).place(&kProbe, 5, 5).place("pl", 8, 8).build()},
      sprites());
  game.start();
  game.frame();
  game.frame();
  EXPECT_EQ(touches, 1);
}

TEST_F(GameFlow, BoxQueries) {
  TestGame game({RoomBuilder("lv")
                     .place("wall_obj", 0, 0)
                     .place("wall_obj", 32, 0)
                     .place("spike_obj", 100, 100)
                     .build()});
  game.start();
  Room& room = game.room();
  const auto& walls = room.instances();
  EXPECT_EQ(room.first_overlap(Box{20, 0, 20, 5}, kSolid), walls[0].get());
  EXPECT_EQ(room.first_overlap(Box{20, 0, 20, 5}, kSolid, walls[0].get()), walls[1].get());
  EXPECT_EQ(room.first_overlap(Box{32, 0, 1, 1}, kHazard), nullptr);
  EXPECT_FALSE(room.overlaps(Box{64, 0, 10, 10}, kSolid));  // touching only
  EXPECT_FALSE(room.overlaps(Box{10, 10, 0, 5}, kSolid));   // an empty box overlaps nothing
  EXPECT_TRUE(room.exists(kHazard));
  EXPECT_FALSE(room.exists(kPlayer));
  EXPECT_EQ(room.first(kHazard), walls[2].get());
  int solids = 0;
  room.for_each(kSolid, [&](Instance& inst) {
    EXPECT_TRUE(inst.is(kSolid));
    ++solids;
  });
  EXPECT_EQ(solids, 2);
  // No player: every distance is unbounded.
  EXPECT_EQ(room.player_distance(*walls[0]), kUnbounded);
}

TEST_F(GameFlow, PlayerDistanceIsTheGapToTheNearestPlayerBox) {
  // Wall (32 x 32) at (200, 200); the player (20 x 20) at the given place.
  const struct {
    int px, py;
    double distance;
  } cases[] = {
      {210, 210, 0.0},   // overlapping
      {232, 210, 0.0},   // touching: no free pixel between them
      {235, 200, 3.0},   // 3 free pixels to the right
      {200, 160, 20.0},  // 20 above
      {235, 236, 5.0},   // 3 right and 4 below
      {160, 160, std::sqrt(800.0)},
  };
  for (const auto& c : cases) {
    TestGame game({RoomBuilder("lv").place("wall_obj", 200, 200).place("pl", c.px, c.py).build()});
    game.start();
    EXPECT_DOUBLE_EQ(game.room().player_distance(*game.find("wall_obj")), c.distance)
        << c.px << "," << c.py;
  }
  TestGame two({RoomBuilder("lv")
                    .place("pl", 0, 0)
                    .place("wall_obj", 200, 200)
                    .place("pl", 240, 200)
                    .build()});
  two.start();
  EXPECT_DOUBLE_EQ(two.room().player_distance(*two.find("wall_obj")), 8.0);
}

TEST_F(GameFlow, OnlySharedStateOutlivesARoom) {
  Probe::on_update = [](Room& room, Probe& probe) {
    ++probe.value;
    if (probe.value == 9) room.request_next();
  };
  TestGame game({RoomBuilder("rom").place(&kProbe, 0, 0).build(),
                 RoomBuilder("lv1").place(&kProbe, 0, 0).build()},
                sprites());
  game.start();
  game.game().shared().padnumber = 4;
  game.game().shared().selected_font = Font::font1;
  const DateTime T = game.game().shared().T;
  game.frame();
  game.frame();
  EXPECT_EQ(game.room().index(), 1);
  EXPECT_EQ(static_cast<const Probe&>(*game.room().instances()[0]).value, 7);
  EXPECT_EQ(game.game().shared().padnumber, 4);
  EXPECT_EQ(game.game().shared().selected_font, Font::font1);
  EXPECT_EQ(game.game().shared().T, T);
  EXPECT_TRUE(game.room().is_last_room());
}

}  // namespace
}  // namespace nearsight::testing
