// The soak tool: one seed makes one run, the solutions it splices in carry the game from room to
// room, a solution that no longer reaches its flag and memory that grows are reported, and the
// memory figures it samples are the process's.

#include "soak/soak.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "app/asset_paths.hpp"
#include "app/game_data.hpp"
#include "flow/player.hpp"
#include "level/level_loader.hpp"
#include "registry/registry.hpp"
#include "screens/demo_record.hpp"
#include "soak/memory.hpp"
#include "soak/random.hpp"
#include "support/test_rooms.hpp"

namespace nearsight::testing {
namespace {

int index_of(const RoomSequence& rooms, std::string_view name) {
  if (const auto index = find_room(rooms, name)) return *index;
  throw std::logic_error("no such room");
}

struct Levels {
  explicit Levels(GameData data) : rooms(std::move(data.rooms)), sprites(std::move(data.sprites)) {}
  RoomSequence rooms;
  SpriteCatalog sprites;
  soak::Solutions solutions;

  soak::SoakReport run(const soak::SoakConfig& config) const { return run(config, solutions); }
  soak::SoakReport run(const soak::SoakConfig& config, const soak::Solutions& other) const {
    return soak::run_soak(rooms, sprites, other, config);
  }
};

// The game's own rooms and solutions, loaded once: the sanitizer build takes its time.
const Levels& shipped() {
  static const Levels levels = [] {
    Levels loaded(load_game_data());
    loaded.solutions = soak::load_solutions(NEARSIGHT_TEST_SOLUTIONS, loaded.rooms);
    return loaded;
  }();
  return levels;
}

// A whole cycle on small rooms, quick to run, whose two levels are solved by holding right.
const Levels& small() {
  static const Levels levels = [] {
    Levels loaded(load_game_data(std::string(NEARSIGHT_TEST_FIXTURES) + "/levels/cycle"));
    loaded.solutions.resize(loaded.rooms.size());
    for (const char* level : {"lv1", "lv2"}) {
      loaded.solutions[static_cast<std::size_t>(index_of(loaded.rooms, level))] = {
          {.frame = 1, .lh = 1.0}};
    }
    return loaded;
  }();
  return levels;
}

std::vector<std::int64_t> frames_per_room(const soak::SoakReport& report) {
  std::vector<std::int64_t> frames;
  for (const soak::RoomCounts& counts : report.rooms) frames.push_back(counts.frames);
  return frames;
}

TEST(Soak, OneSeedMakesOneRunThroughEveryRoom) {
  soak::SoakConfig config;
  config.leg_frames = 400;
  config.frames = config.leg_frames * 3 * static_cast<std::int64_t>(small().rooms.size());
  config.seed = 7;
  const soak::SoakReport first = small().run(config);
  const soak::SoakReport again = small().run(config);
  EXPECT_EQ(first.fault_count, 0) << (first.faults.empty() ? "" : first.faults.front());
  EXPECT_EQ(first.frames, config.frames);
  EXPECT_EQ(first.legs, 3 * static_cast<std::int64_t>(small().rooms.size()));
  // A leg starts in each room in turn, so each has frames of its own; and the run goes through
  // what the soak is for.
  for (std::size_t room = 0; room < first.rooms.size(); ++room) {
    EXPECT_GE(first.rooms[room].frames, 1) << small().rooms[room].name;
  }
  EXPECT_GE(first.splices, 1);
  EXPECT_GE(first.room_changes, 1);
  EXPECT_GE(first.restarts_by_button, 1);

  EXPECT_EQ(again.digest, first.digest);
  EXPECT_EQ(frames_per_room(again), frames_per_room(first));
  EXPECT_EQ(again.restarts_by_button, first.restarts_by_button);
  EXPECT_EQ(again.restarts_by_hazard, first.restarts_by_hazard);
  EXPECT_EQ(again.room_changes, first.room_changes);
  EXPECT_EQ(again.splices, first.splices);

  config.seed = 8;
  EXPECT_NE(small().run(config).digest, first.digest);
}

TEST(Soak, SplicedSolutionsCarryTheGameFromRoomToRoom) {
  const int lv1 = index_of(shipped().rooms, "lv1");
  soak::SoakConfig config;
  config.first_room = lv1;
  config.splice_chance = 1.0;
  config.frames = config.leg_frames = 600;
  const soak::SoakReport report = shipped().run(config);
  EXPECT_EQ(report.fault_count, 0) << (report.faults.empty() ? "" : report.faults.front());
  // The first two levels' solutions take 534 frames together: each level is entered once and
  // left by its flag, whatever the other pads do.
  ASSERT_GE(report.flags_by_solution, 2);
  EXPECT_EQ(report.flags_by_random, 0);
  EXPECT_EQ(report.room_changes, report.flags_by_solution);
  EXPECT_EQ(report.restarts_by_button + report.restarts_by_hazard, 0);
  for (int room = lv1; room <= lv1 + 2; ++room) {
    const soak::RoomCounts& counts = report.rooms[static_cast<std::size_t>(room)];
    EXPECT_EQ(counts.entries, 1) << shipped().rooms[static_cast<std::size_t>(room)].name;
    EXPECT_GE(counts.frames, 1) << shipped().rooms[static_cast<std::size_t>(room)].name;
  }

  config.splice_chance = 0.0;
  config.frames = config.leg_frames = 200;
  const soak::SoakReport unspliced = shipped().run(config);
  EXPECT_EQ(unspliced.splices, 0);
  EXPECT_EQ(unspliced.flags_by_solution, 0);
}

TEST(Soak, ASolutionThatFailsIsAFault) {
  struct Case {
    const char* name;
    std::vector<InputLine> solution;
    const char* fault;
  };
  const std::vector<Case> cases = {
      {"standing still", {{.frame = 1}}, "has not reached the flag"},
      {"restarting", {{.frame = 1}, {.frame = 30, .rb = true}}, "restarts the room in frame 30"},
  };
  const int lv1 = index_of(small().rooms, "lv1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    soak::Solutions solutions(small().rooms.size());
    solutions[static_cast<std::size_t>(lv1)] = c.solution;
    soak::SoakConfig config;
    config.first_room = lv1;
    config.splice_chance = 1.0;
    config.frames = config.leg_frames = 700;
    const soak::SoakReport report = small().run(config, solutions);
    ASSERT_GE(report.fault_count, 1);
    EXPECT_NE(report.faults.front().find("lv1: its solution"), std::string::npos)
        << report.faults.front();
    EXPECT_NE(report.faults.front().find(c.fault), std::string::npos) << report.faults.front();
  }
}

TEST(Soak, TheTitleLeftAloneSeesItsDemoStartOver) {
  soak::SoakConfig config;
  config.first_room = index_of(shipped().rooms, "title");
  config.title_alone_chance = 1.0;
  // Left alone for a loop of the demo and more: its last row runs in the visit's frame
  // kDemoRows, and no press comes before frame kDemoRows + 60.
  config.frames = config.leg_frames = kDemoRows + 10;
  const soak::SoakReport report = shipped().run(config);
  EXPECT_EQ(report.demo_loops, 1);
  EXPECT_EQ(report.rooms[1].entries, 1);
  EXPECT_EQ(report.rooms[1].frames, kDemoRows + 10);
}

TEST(Soak, MemoryThatGrowsBeyondTheBoundIsAFault) {
  soak::SoakConfig config;
  config.frames = 600;
  config.leg_frames = 100;
  config.warmup_frames = 0;
  config.checkpoints = 3;
  const soak::SoakReport flat = small().run(config);
  ASSERT_GE(flat.memory.size(), 3u);
  EXPECT_EQ(flat.fault_count, 0) << (flat.faults.empty() ? "" : flat.faults.front());
  // No growth at all is too much for a bound below zero.
  config.heap_bound = -1;
  const soak::SoakReport strict = small().run(config);
  ASSERT_GE(strict.fault_count, 1);
  EXPECT_NE(strict.faults.front().find("the heap grew"), std::string::npos)
      << strict.faults.front();
  // And the heap just after entering each room, from its first entry to its last.
  EXPECT_TRUE(std::any_of(strict.faults.begin(), strict.faults.end(), [](const std::string& f) {
    return f.find("lv1: the heap just after entering it grew by") != std::string::npos;
  }));
}

TEST(SoakMemory, GrowthIsFromTheFirstSampleAfterTheWarmUpToTheLast) {
  using soak::MemorySample;
  using soak::MemoryUse;
  const auto heap = [](std::int64_t frame, std::int64_t bytes) {
    return MemorySample{frame, {bytes, 4096}};
  };
  struct Case {
    const char* name;
    std::vector<MemorySample> samples;
    std::int64_t from;
    std::optional<std::int64_t> growth;
  };
  const std::vector<Case> cases = {
      {"flat", {heap(0, 100), heap(10, 500), heap(20, 500), heap(30, 500)}, 10, 0},
      {"warm-up growth left out", {heap(0, 100), heap(10, 500), heap(30, 520)}, 10, 20},
      {"a peak between does not count", {heap(10, 500), heap(20, 9000), heap(30, 500)}, 10, 0},
      {"shrinking", {heap(10, 500), heap(30, 400)}, 10, -100},
      {"the first sample at the warm-up's end counts",
       {heap(9, 0), heap(10, 50), heap(11, 80)},
       10,
       30},
      {"one sample after the warm-up", {heap(0, 100), heap(30, 900)}, 10, std::nullopt},
      {"none", {}, 0, std::nullopt},
      {"unknown figure", {heap(10, -1), heap(20, 50)}, 10, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(soak::growth(c.samples, c.from, &MemoryUse::heap_bytes), c.growth) << c.name;
  }
}

// Where the test's block is put, so that no compiler can leave its allocation out.
void* volatile escaped = nullptr;

TEST(SoakMemory, TheHeapFigureSeesABlockHeld) {
  constexpr std::size_t kBlock = 8 << 20;
  const std::int64_t before = soak::memory_use().heap_bytes;
  std::vector<char> block(kBlock, 1);
  escaped = block.data();
  const soak::MemoryUse held = soak::memory_use();
  EXPECT_GE(held.heap_bytes - before, static_cast<std::int64_t>(kBlock));
  EXPECT_GT(held.resident_bytes, static_cast<std::int64_t>(kBlock));
  EXPECT_EQ(block[kBlock - 1], 1);
}

TEST(SoakSticks, TheValuesWhereTheGameDecidesComeUp) {
  soak::Random random(3);
  const double edge = Player::kDeadZone;
  const std::vector<double> wanted = {0.0,
                                      1.0,
                                      -1.0,
                                      edge,
                                      -edge,
                                      std::nextafter(edge, 1.0),
                                      -std::nextafter(edge, 1.0),
                                      std::nextafter(edge, 0.0),
                                      0.5 / Player::kSpeed,
                                      10.5 / Player::kSpeed};
  std::vector<int> seen(wanted.size(), 0);
  int inside = 0;
  int beyond = 0;
  for (int i = 0; i < 20000; ++i) {
    const double value = soak::random_stick(random);
    ASSERT_TRUE(std::isfinite(value));
    ASSERT_LE(std::abs(value), 5.0);
    for (std::size_t k = 0; k < wanted.size(); ++k) seen[k] += value == wanted[k];
    inside += std::abs(value) < 1.0;
    beyond += std::abs(value) > 1.0;
  }
  for (std::size_t k = 0; k < wanted.size(); ++k) EXPECT_GT(seen[k], 0) << "value " << wanted[k];
  EXPECT_GT(inside, 15000);
  EXPECT_GT(beyond, 0);
}

}  // namespace
}  // namespace nearsight::testing
