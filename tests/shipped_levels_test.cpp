// The game's own level directory loads, every room can be run, every level can be played, and
// the per-instance parameters are where the game means them to be, on objects that use them.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "adapters/recording/recording.hpp"
#include "adapters/sdl/sdl_handles.hpp"
#include "adapters/sdl/sdl_session.hpp"
#include "adapters/sdl/text_textures.hpp"
#include "app/asset_paths.hpp"
#include "app/game_data.hpp"
#include "flow/game.hpp"
#include "level/level_loader.hpp"
#include "level/room_warnings.hpp"
#include "objects/wall.hpp"
#include "registry/registry.hpp"
#include "support/test_rooms.hpp"

namespace nearsight::testing {
namespace {

std::filesystem::path fixture_levels(std::string_view name) {
  return std::filesystem::path(NEARSIGHT_TEST_FIXTURES) / "levels" / name;
}

// Where a placed instance is, for a message: room, layout index and object.
std::string place(const RoomLayout& room, std::size_t index) {
  return room.name + ": object #" + std::to_string(index) + " (" +
         std::string(room.instances[index].type->name) + ")";
}

// By field: each parameter sets only its own field, so their order cannot matter (the loader
// keeps them by name, as Tiled saves them).
std::vector<Parameter> by_field(std::vector<Parameter> parameters) {
  std::sort(parameters.begin(), parameters.end(),
            [](const Parameter& a, const Parameter& b) { return a.field < b.field; });
  return parameters;
}

std::string assignments(const std::vector<Parameter>& unsorted) {
  const std::vector<Parameter> parameters = by_field(unsorted);
  std::ostringstream text;
  for (const Parameter& parameter : parameters) {
    if (&parameter != &parameters.front()) text << ", ";
    text << parameter.field << ' ' << parameter.value;
  }
  return parameters.empty() ? "nothing" : text.str();
}

bool same_assignments(const std::vector<Parameter>& unsorted_a,
                      const std::vector<Parameter>& unsorted_b) {
  const std::vector<Parameter> a = by_field(unsorted_a);
  const std::vector<Parameter> b = by_field(unsorted_b);
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.field == y.field && x.value == y.value;
  });
}

std::vector<const RoomLayout*> levels(const RoomSequence& rooms) {
  std::vector<const RoomLayout*> found;
  for (int i = kFirstLevel; i <= last_level(rooms); ++i) {
    found.push_back(&rooms[static_cast<std::size_t>(i)]);
  }
  return found;
}

// A level is one avatar's way to a flag: without a player it cannot be played, and a second one
// would be steered by the same pad, with the shading following whichever is nearer.
std::vector<std::string> player_and_flag_faults(const RoomSequence& rooms) {
  std::vector<std::string> faults;
  for (const RoomLayout* room : levels(rooms)) {
    const auto count = [&](std::initializer_list<std::string_view> names) {
      return std::count_if(room->instances.begin(), room->instances.end(), [&](const auto& placed) {
        return std::find(names.begin(), names.end(), placed.type->name) != names.end();
      });
    };
    if (const auto players = count({"pl"}); players != 1) {
      faults.push_back(room->name + ": " + std::to_string(players) + " players, not one");
    }
    if (count({"flag_obj", "flag_obj_rot"}) == 0) faults.push_back(room->name + ": no flag");
  }
  return faults;
}

// The loader accepts a parameter that some object has; on an object without that field it would
// silently do nothing, so here each one is applied to a fresh instance of its own object.
std::vector<std::string> parameter_field_faults(const RoomSequence& rooms) {
  std::vector<std::string> faults;
  for (const RoomLayout& room : rooms) {
    for (std::size_t i = 0; i < room.instances.size(); ++i) {
      const PlacedInstance& placed = room.instances[i];
      const std::unique_ptr<Instance> made = placed.type->make();
      for (const Parameter& parameter : placed.parameters) {
        if (!apply_parameter(*made, parameter)) {
          faults.push_back(place(room, i) + ": has no field " + parameter.field);
        }
      }
    }
  }
  return faults;
}

// ---- the per-instance parameters ------------------------------------------------------------

enum class Role { patroller, lock };

struct ParameterEntry {
  std::string_view room;
  int first, last;  // instance numbers, each of them carrying the same assignments
  std::vector<Parameter> assignments;
  Role role;
};

const std::vector<ParameterEntry>& parameter_table() {
  static const std::vector<Parameter> up = {{"vz", 1}, {"hz", 0}};
  static const std::vector<Parameter> lock = {{"lockedd", 1}};
  static const std::vector<ParameterEntry> table = {
      {"lv5", 44, 45, up, Role::patroller},
      {"lv6", 46, 46, up, Role::patroller},
      {"lv6", 47, 47, {{"vz", 1}, {"hz", 0}, {"dir_y", 1}}, Role::patroller},  // starts down
      {"lv6", 48, 48, lock, Role::lock},
      {"lv7", 49, 63, lock, Role::lock},
      {"lv7b", 64, 69, lock, Role::lock},
      {"lv8", 70, 72, lock, Role::lock},
      {"lv10", 73, 77, lock, Role::lock},
      {"lv11", 78, 79, {{"hz", 0}, {"vz", 1}}, Role::patroller},
      {"lv11", 80, 83, lock, Role::lock},
  };
  return table;
}

bool plays_role(std::string_view obj, Role role) {
  if (role == Role::patroller) return obj == "spike_obj" || obj == "movingblock";
  return obj == "wall_obj" || obj == "wall_obj_orb" || obj == "wall_obj_ant";
}

// Every numbered instance of the table in its room, on an object of its role, with exactly its
// assignments; and no other instance anywhere with parameters or a number.
std::vector<std::string> parameter_table_faults(const RoomSequence& rooms) {
  std::map<int, const ParameterEntry*> expected;
  for (const ParameterEntry& entry : parameter_table()) {
    for (int number = entry.first; number <= entry.last; ++number) expected[number] = &entry;
  }
  std::vector<std::string> faults;
  for (const RoomLayout& room : rooms) {
    for (std::size_t i = 0; i < room.instances.size(); ++i) {
      const PlacedInstance& placed = room.instances[i];
      if (!placed.instance_number) {
        if (!placed.parameters.empty()) {
          faults.push_back(place(room, i) + ": sets " + assignments(placed.parameters) +
                           " without an instance number");
        }
        continue;
      }
      const int number = *placed.instance_number;
      const std::string where = place(room, i) + ": instance " + std::to_string(number);
      const auto found = expected.find(number);
      if (found == expected.end()) {
        faults.push_back(where + " sets " + assignments(placed.parameters) +
                         " and is not in the parameter table");
        continue;
      }
      const ParameterEntry& entry = *found->second;
      expected.erase(found);
      if (room.name != entry.room) {
        faults.push_back(where + " belongs in " + std::string(entry.room));
      }
      if (!plays_role(placed.type->name, entry.role)) {
        faults.push_back(where + " must be " +
                         (entry.role == Role::patroller
                              ? "a patroller (spike_obj or movingblock)"
                              : "a lockable wall (wall_obj, wall_obj_orb or wall_obj_ant)"));
      }
      if (!same_assignments(placed.parameters, entry.assignments)) {
        faults.push_back(where + " sets " + assignments(placed.parameters) + ", not " +
                         assignments(entry.assignments));
      }
    }
  }
  for (const auto& [number, entry] : expected) {
    faults.push_back(std::string(entry->room) + ": instance " + std::to_string(number) +
                     " is missing");
  }
  return faults;
}

std::string listed(const std::vector<std::string>& faults) {
  std::string text;
  for (const std::string& fault : faults) text += "\n  " + fault;
  return text;
}

TEST(ShippedLevels, LoadAndRun) {
  const GameData data = load_game_data();
  const RoomSequence& rooms = data.rooms;
  const SpriteCatalog& sprites = data.sprites;
  ASSERT_GE(rooms.size(), 2u);
  EXPECT_EQ(rooms.front().name, "rom");
  RecordingPlatform platform;
  Game game(rooms, sprites, platform.platform(), DateTime{});
  for (std::size_t i = 0; i < rooms.size(); ++i) {
    SCOPED_TRACE(rooms[i].name);
    EXPECT_GT(rooms[i].width, 0);
    EXPECT_GT(rooms[i].height, 0);
    game.start(static_cast<int>(i));
    EXPECT_EQ(game.room().instances().size(), rooms[i].instances.size());
    for (int frame = 1; frame <= 10; ++frame) {
      FrameInput input;
      input.clock = frame_clock(DateTime{}, frame);
      platform.step(game, input);
    }
    EXPECT_EQ(game.room().index(), static_cast<int>(i));  // nothing leaves a room by itself
  }
}

// An instance whose update says it is idle is never updated, so its update must leave it as it
// was in every room of the game, after some frames as well as at entry; a locked wall and a
// moving block (a wall that moves) must not say so.
TEST(ShippedLevels, AnIdleUpdateChangesNothing) {
  const GameData data = load_game_data();
  const RoomSequence& rooms = data.rooms;
  const SpriteCatalog& sprites = data.sprites;
  RecordingPlatform platform;
  Game game(rooms, sprites, platform.platform(), DateTime{});
  const auto state_of = [](Instance& inst) {
    FieldValues fields;
    inst.visit_fields(fields);
    return std::make_tuple(inst.box(), inst.alive(), inst.sprite(), fields.values);
  };
  std::size_t idle = 0;
  for (std::size_t i = 0; i < rooms.size(); ++i) {
    SCOPED_TRACE(rooms[i].name);
    game.start(static_cast<int>(i));
    for (int frame = 1; frame <= 30; ++frame) {
      FrameInput input;
      input.clock = frame_clock(DateTime{}, frame);
      input.set_pad(0, {.lh = 1.0, .ly = 0.5});
      platform.step(game, input);
    }
    for (const auto& inst : game.room().instances()) {
      if (inst->is(kind_bit(Kind::movingblock)) ||
          (inst->obj() == "wall_obj" && static_cast<const Wall&>(*inst).locked())) {
        EXPECT_FALSE(inst->idle_update()) << inst->obj() << " " << inst->id();
      }
      if (!inst->idle_update()) continue;
      ++idle;
      const auto before = state_of(*inst);
      inst->update(game.room());
      EXPECT_EQ(state_of(*inst), before) << inst->obj() << " " << inst->id();
    }
  }
  EXPECT_GT(idle, 1000u);
}

// Boot, title, the levels, completion: each screen holds its own object, and only it; every room
// between title and completion is a level with a player.
TEST(ShippedLevels, TheRunCycle) {
  const RoomSequence rooms = load_levels(assets_dir() / "levels", game_objects());
  ASSERT_GE(rooms.size(), 4u);
  const auto only = [](const RoomLayout& room, std::string_view obj) {
    return room.instances.size() == 1 && room.instances.front().type->name == obj;
  };
  EXPECT_TRUE(only(rooms.front(), "romobj"));
  EXPECT_EQ(rooms.front().instances.front().x, 0);
  EXPECT_EQ(rooms.front().instances.front().y, 0);
  EXPECT_EQ(rooms[1].name, "title");
  // First, so that what comes after it reads the pad number it set.
  ASSERT_FALSE(rooms[1].instances.empty());
  EXPECT_EQ(rooms[1].instances.front().type->name, "startobj");
  EXPECT_TRUE(only(rooms.back(), "timerObj"));
  for (const RoomLayout* level : levels(rooms)) {
    const auto& placed = level->instances;
    const bool player = std::any_of(placed.begin(), placed.end(),
                                    [](const PlacedInstance& p) { return p.type->name == "pl"; });
    EXPECT_TRUE(player) << level->name << " is a level without a player";
  }
  for (const RoomLayout& room : rooms) {
    EXPECT_EQ(room.width, rooms.front().width) << room.name;
    EXPECT_EQ(room.height, rooms.front().height) << room.name;
  }
}

// A locked wall in a room without a key would open at once, and the lock would be for nothing.
TEST(ShippedLevels, EveryRoomWithLocksHasAKey) {
  const RoomSequence rooms = load_levels(assets_dir() / "levels", game_objects());
  int locked_rooms = 0;
  for (const RoomLayout& room : rooms) {
    bool locked = false;
    bool key = false;
    for (const PlacedInstance& placed : room.instances) {
      const std::string_view name = placed.type->name;
      if (name == "keyObj" || name == "keyRot") key = true;
      for (const Parameter& parameter : placed.parameters) {
        if (parameter.field == "lockedd" && parameter.value != 0) locked = true;
      }
    }
    EXPECT_TRUE(key || !locked) << room.name;
    locked_rooms += locked ? 1 : 0;
  }
  EXPECT_GE(locked_rooms, 1) << "some room shows the locks";
}

TEST(ShippedLevels, EveryLevelHasOnePlayerAndAFlag) {
  const RoomSequence rooms = load_levels(assets_dir() / "levels", game_objects());
  ASSERT_GE(rooms.size(), 3u);
  const auto faults = player_and_flag_faults(rooms);
  EXPECT_TRUE(faults.empty()) << listed(faults);
}

TEST(ShippedLevels, EveryParameterIsAFieldOfItsObject) {
  const RoomSequence rooms = load_levels(assets_dir() / "levels", game_objects());
  const auto faults = parameter_field_faults(rooms);
  EXPECT_TRUE(faults.empty()) << listed(faults);
}

TEST(ShippedLevels, PerInstanceParametersAreExactlyTheTable) {
  const RoomSequence rooms = load_levels(assets_dir() / "levels", game_objects());
  const auto faults = parameter_table_faults(rooms);
  EXPECT_TRUE(faults.empty()) << listed(faults);
}

// 40 numbered instances, 44 to 83 each once: 6 vertical patrollers, one of them starting down,
// and 34 locked walls.
TEST(ParameterTable, NumbersEachInstanceOnce) {
  std::map<int, int> seen;
  int patrollers = 0, downward = 0, locks = 0;
  for (const ParameterEntry& entry : parameter_table()) {
    for (int number = entry.first; number <= entry.last; ++number) {
      ++seen[number];
      (entry.role == Role::patroller ? patrollers : locks) += 1;
      for (const Parameter& parameter : entry.assignments) {
        downward += parameter.field == "dir_y" && parameter.value == 1 ? 1 : 0;
      }
    }
  }
  EXPECT_EQ(seen.size(), 40u);
  EXPECT_EQ(seen.begin()->first, 44);
  EXPECT_EQ(seen.rbegin()->first, 83);
  EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](const auto& n) { return n.second == 1; }));
  EXPECT_EQ(patrollers, 6);
  EXPECT_EQ(downward, 1);
  EXPECT_EQ(locks, 34);
}

// A small level directory written to meet every check, and copies of it broken one way each:
// each break is found, and only it.
TEST(ParameterTable, ChecksFindEachBreakInAFixtureThatMeetsThem) {
  const RoomSequence good = load_levels(fixture_levels("parameters"), game_objects());
  const auto all_faults = [](const RoomSequence& rooms) {
    std::vector<std::string> faults = player_and_flag_faults(rooms);
    for (auto more : {parameter_field_faults(rooms), parameter_table_faults(rooms)}) {
      faults.insert(faults.end(), more.begin(), more.end());
    }
    return faults;
  };
  ASSERT_TRUE(all_faults(good).empty()) << listed(all_faults(good));

  // The instance with the given number, wherever it is.
  const auto numbered = [](RoomSequence& rooms, int number) -> PlacedInstance& {
    for (RoomLayout& room : rooms) {
      for (PlacedInstance& placed : room.instances) {
        if (placed.instance_number == number) return placed;
      }
    }
    throw std::logic_error("the fixture has no such instance");
  };
  const auto room = [](RoomSequence& rooms, std::string_view name) -> RoomLayout& {
    if (const auto index = find_room(rooms, name)) return rooms[static_cast<std::size_t>(*index)];
    throw std::logic_error("the fixture has no such room");
  };
  struct Case {
    const char* what;
    std::function<void(RoomSequence&)> break_it;
    std::vector<std::string> faults;  // each found in one fault, in this order
  };
  const std::vector<Case> cases = {
      // Not breaks: the same assignments in another order set the same fields.
      {"assignments in another order",
       [&](RoomSequence& r) {
         std::swap(numbered(r, 47).parameters[1], numbered(r, 47).parameters[2]);
       },
       {}},
      {"lv11's patroller in lv5's order",
       [&](RoomSequence& r) {
         numbered(r, 78).parameters = {{"vz", 1}, {"hz", 0}};
       },
       {}},
      {"a value changed",
       [&](RoomSequence& r) {
         numbered(r, 47).parameters = {{"vz", 1}, {"hz", 0}, {"dir_y", -1}};
       },
       {"lv6: object #5 (spike_obj): instance 47 sets dir_y -1, hz 0, vz 1, not dir_y 1, hz 0, vz "
        "1"}},
      {"a missing instance",
       [&](RoomSequence& r) {
         auto& placed = room(r, "lv7").instances;
         placed.erase(std::find_if(placed.begin(), placed.end(),
                                   [](const auto& p) { return p.instance_number == 63; }));
       },
       {"lv7: instance 63 is missing"}},
      {"a patroller's parameters on a wall",
       [&](RoomSequence& r) { numbered(r, 45).type = game_objects().find("wall_obj"); },
       {"lv5: object #4 (wall_obj): has no field hz", "lv5: object #4 (wall_obj): has no field vz",
        "instance 45 must be a patroller"}},
      {"a lock on a moving block, which has the field but is no wall to lock",
       [&](RoomSequence& r) { numbered(r, 48).type = game_objects().find("movingblock"); },
       {"lv6: object #6 (movingblock): instance 48 must be a lockable wall"}},
      {"a lock on a spike",
       [&](RoomSequence& r) { numbered(r, 70).type = game_objects().find("spike_obj"); },
       {"lv8: object #4 (spike_obj): has no field lockedd", "instance 70 must be a lockable wall"}},
      {"an extra parameter on a numbered instance",
       [&](RoomSequence& r) {
         numbered(r, 44).parameters.push_back({"p", 1});
       },
       {"instance 44 sets hz 0, p 1, vz 1, not hz 0, vz 1"}},
      {"a parameter on an instance without a number",
       [&](RoomSequence& r) {
         room(r, "lv10").instances[0].parameters.push_back({"lockedd", 1});
       },
       {"lv10: object #0 (wall_obj): sets lockedd 1 without an instance number"}},
      {"a number outside the table",
       [&](RoomSequence& r) { room(r, "lv10").instances[0].instance_number = 84; },
       {"lv10: object #0 (wall_obj): instance 84 sets nothing and is not in the parameter table"}},
      {"an instance in another room",
       [&](RoomSequence& r) {
         auto& from = room(r, "lv7b").instances;
         const auto it = std::find_if(from.begin(), from.end(),
                                      [](const auto& p) { return p.instance_number == 64; });
         room(r, "lv8").instances.push_back(*it);
         from.erase(it);
       },
       {"lv8: object #7 (wall_obj): instance 64 belongs in lv7b"}},
      {"a lock that is open",
       [&](RoomSequence& r) { numbered(r, 73).parameters[0].value = 0; },
       {"instance 73 sets lockedd 0, not lockedd 1"}},
      {"a level without its player",
       [&](RoomSequence& r) {
         room(r, "lv5").instances.erase(room(r, "lv5").instances.begin() + 1);
       },
       {"lv5: 0 players, not one"}},
      {"a level with two players",
       [&](RoomSequence& r) { room(r, "lv8").instances.push_back(room(r, "lv8").instances[1]); },
       {"lv8: 2 players, not one"}},
      {"a level without a flag",
       [&](RoomSequence& r) {
         room(r, "lv6").instances.erase(room(r, "lv6").instances.begin() + 2);
       },
       {"lv6: no flag"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RoomSequence broken = good;
    c.break_it(broken);
    const std::vector<std::string> faults = all_faults(broken);
    ASSERT_EQ(faults.size(), c.faults.size()) << listed(faults);
    for (std::size_t i = 0; i < faults.size(); ++i) {
      EXPECT_NE(faults[i].find(c.faults[i]), std::string::npos)
          << "expected \"" << c.faults[i] << "\" in \"" << faults[i] << "\"";
    }
  }
}

// Every shipped room can be gone on from, and no orbiting key or flag has walls drawn over it.
TEST(ShippedLevels, GiveNoWarnings) {
  const RoomSequence rooms = load_levels(assets_dir() / "levels", game_objects());
  const std::vector<std::string> warnings = room_warnings(rooms);
  EXPECT_TRUE(warnings.empty()) << listed(warnings);
}

// Every level of `rooms` in turn, its player standing at its entry, for two full orbits (720
// frames) or until it is left; `look(level, frame, drawn)` sees each frame as drawn, before its
// room change.
template <class Look>
void stand_in_each_level(const RoomSequence& rooms, const SpriteCatalog& sprites, Look&& look) {
  RecordingPlatform platform;
  Game game(rooms, sprites, platform.platform(), DateTime{});
  for (const RoomLayout* level : levels(rooms)) {
    SCOPED_TRACE(level->name);
    const int index = static_cast<int>(level - rooms.data());
    game.start(index);
    for (int frame = 1; frame <= 720 && game.room().index() == index; ++frame) {
      FrameInput input;
      input.clock = frame_clock(DateTime{}, frame);
      platform.step(game, input,
                    [&](const Game& drawn) { look(*level, frame, drawn, platform.canvas); });
    }
  }
}

// Where an instance stands in a frame, for a message.
std::string standing(const Instance& inst, int frame) {
  std::ostringstream where;
  where << inst.obj() << " at (" << inst.x << ", " << inst.y << ") in frame " << frame;
  return where.str();
}

// The run timer's text stands on the floor of every level: no solid or hazard is under it when
// the level begins, nor passes under it in two full orbits (720 frames). Its box is the one the
// game's own text renderer makes of the first frame's timer text, in the real font.
TEST(ShippedLevels, NothingStandsUnderTheRunTimer) {
  const GameData data = load_game_data();
  const RoomSequence& rooms = data.rooms;
  const SpriteCatalog& sprites = data.sprites;
  const SdlSession session(0);
  const SdlPtr<SDL_Surface> surface(
      SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGB888));
  ASSERT_TRUE(surface) << SDL_GetError();
  const SdlPtr<SDL_Renderer> renderer(SDL_CreateSoftwareRenderer(surface.get()));
  ASSERT_TRUE(renderer) << SDL_GetError();
  TextTextures texts(renderer.get());
  std::string level_name;
  std::optional<Box> timer;
  std::vector<std::string> under;
  const auto report = [&] {
    if (!timer) return;
    EXPECT_TRUE(under.empty()) << level_name << ": under the timer's text at (" << timer->x << ", "
                               << timer->y << "), " << timer->w << " x " << timer->h << ":"
                               << listed(under);
  };
  stand_in_each_level(
      rooms, sprites,
      [&](const RoomLayout& level, int frame, const Game& drawn, const RecordingCanvas& canvas) {
        if (frame == 1) {
          report();
          level_name = level.name;
          timer.reset();
          under.clear();
          const std::vector<RecordedText> drawn_texts = canvas.texts();
          ASSERT_EQ(drawn_texts.size(), 1u);
          const RecordedText& text = drawn_texts.front();
          const TextTexture& rendered = texts.get(text.text, text.font);
          ASSERT_GT(rendered.width, 0);
          timer = Box{static_cast<int>(std::floor(text.x)), static_cast<int>(std::floor(text.y)),
                      static_cast<int>(std::ceil(rendered.width)),
                      static_cast<int>(std::ceil(rendered.height))};
        }
        ASSERT_TRUE(timer);
        for (const auto& inst : drawn.room().instances()) {
          if (inst->alive() && inst->is(kSolid | kHazard) && inst->box().overlaps(*timer) &&
              under.size() < 5) {
            under.push_back(standing(*inst, frame));
          }
        }
      });
  report();
}

// The order of an instance's parameters cannot change it: for every entry of the table, every
// order of its assignments gives a fresh instance of its object the same fields.
TEST(ParameterTable, AnyOrderOfTheAssignmentsGivesTheSameInstance) {
  for (const ParameterEntry& entry : parameter_table()) {
    for (const std::string_view obj : {"spike_obj", "movingblock", "wall_obj", "wall_obj_orb"}) {
      SCOPED_TRACE(std::string(entry.room) + " " + std::to_string(entry.first) + " on " +
                   std::string(obj));
      std::vector<Parameter> order = by_field(entry.assignments);
      std::optional<std::vector<std::pair<std::string, double>>> first;
      do {
        const std::unique_ptr<Instance> made = game_objects().find(obj)->make();
        for (const Parameter& parameter : order) apply_parameter(*made, parameter);
        FieldValues fields;
        made->visit_fields(fields);
        if (!first) first = fields.values;
        EXPECT_EQ(fields.values, *first) << assignments(order);
      } while (std::next_permutation(
          order.begin(), order.end(),
          [](const Parameter& a, const Parameter& b) { return a.field < b.field; }));
    }
  }
}

// Every instance of every level stays inside its room for two full orbits (720 frames) with the
// player standing at its entry: the loops of the orbiting walls, keys and flags (692 pixels
// across) fit the room, and no patroller or creeper finds a way out.
TEST(ShippedLevels, EverythingStaysInsideItsRoom) {
  const GameData data = load_game_data();
  const RoomSequence& rooms = data.rooms;
  const SpriteCatalog& sprites = data.sprites;
  std::vector<std::string> outside;
  stand_in_each_level(
      rooms, sprites,
      [&](const RoomLayout& level, int frame, const Game& drawn, const RecordingCanvas&) {
        for (const auto& inst : drawn.room().instances()) {
          const Box box = inst->box();
          const bool inside = box.x >= 0 && box.y >= 0 && box.x + box.w <= level.width &&
                              box.y + box.h <= level.height;
          if (inst->alive() && !inside && outside.size() < 5) {
            outside.push_back(level.name + ": " + standing(*inst, frame));
          }
        }
      });
  EXPECT_TRUE(outside.empty()) << listed(outside);
}

}  // namespace
}  // namespace nearsight::testing
