// The cost of one frame of the core (updates, touches, draws into the recording canvas) in every
// shipped room with its player moving, and in made-up rooms of 1,000 to 50,000 walls, with the
// heap allocations made in those frames counted.
//
//   taskset -c 0 build-release/bench/core_bench

#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "adapters/recording/recording.hpp"
#include "app/game_data.hpp"
#include "flow/game.hpp"
#include "pad_script/pad_script.hpp"
#include "registry/registry.hpp"
#include "support/allocation_count.hpp"
#include "support/synthetic_room.hpp"

namespace nearsight {
namespace {

constexpr DateTime kStart{std::chrono::seconds{1'900'000'000}};

const GameData& shipped() {
  static const GameData data = load_game_data();
  return data;
}
const RoomSequence& shipped_rooms() { return shipped().rooms; }
const SpriteCatalog& shipped_sprites() { return shipped().sprites; }

// A level's solution, from the source tree's tests; none for the screens.
std::vector<InputLine> solution_of(const std::string& room) {
  return read_input_file(std::filesystem::path(NEARSIGHT_SOLUTIONS_DIR) / (room + ".txt"))
      .value_or(std::vector<InputLine>{});
}

// Runs a room frame after frame, entering it again (untimed, its allocations not counted) before
// the frame that would leave it: a level just short of its flag, the boot screen just short of
// its end. The frames in between are the ones measured and counted.
class RoomRunner {
 public:
  RoomRunner(const RoomSequence& rooms, const SpriteCatalog& sprites, int room,
             std::vector<InputLine> script, std::int64_t frames_per_visit,
             PadState (*stick)(std::int64_t) = nullptr)
      : game_(rooms, sprites, platform_.platform(), kStart),
        room_(room),
        script_(std::move(script)),
        frames_per_visit_(frames_per_visit),
        stick_(stick) {
    enter();
    // The recorded frame's buffers grow to their size in the first frames; from then on a room
    // that runs allocates nothing, and that is what is counted.
    for (int i = 0; i < kWarmUpFrames; ++i) step();
  }

  void run(benchmark::State& state, std::int64_t instances) {
    long long uncounted = 0;
    std::int64_t frames = 0;
    const long long before = allocations_so_far();
    for (auto _ : state) {
      if (frames_per_visit_ > 0 && frame_ > frames_per_visit_) {
        state.PauseTiming();
        const long long at = allocations_so_far();
        enter();
        uncounted += allocations_so_far() - at;
        state.ResumeTiming();
      }
      step();
      ++frames;
    }
    const long long counted = allocations_so_far() - before - uncounted;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(counted) / static_cast<double>(frames));
    state.counters["instances"] = benchmark::Counter(static_cast<double>(instances));
    state.counters["requests"] = benchmark::Counter(static_cast<double>(requests_));
    state.SetComplexityN(instances);
  }

 private:
  static constexpr int kWarmUpFrames = 2;

  void step() {
    frame_input_.clock = frame_clock(kStart, ++clock_frames_);
    if (input_) input_->apply(frame_, frame_input_);
    if (stick_) frame_input_.set_pad(0, stick_(frame_));
    platform_.step(game_, frame_input_, [&](const Game& game) {
      if (game.pending_request().type != RoomRequest::Type::none) ++requests_;
    });
    ++frame_;
  }

  void enter() {
    game_.start(room_);
    frame_ = 1;
    if (!script_.empty()) input_.emplace(script_);
  }

  RecordingPlatform platform_;
  Game game_;
  FrameInput frame_input_;
  std::int64_t clock_frames_ = 0;  // every frame run, across entries
  int room_;
  std::vector<InputLine> script_;
  std::int64_t frames_per_visit_;
  std::optional<InputPlayer> input_;
  PadState (*stick_)(std::int64_t);
  std::int64_t frame_ = 1;
  long long requests_ = 0;
};

// Frames before the boot screen moves on to the title by itself.
constexpr std::int64_t kBootFrames = 149;

void BM_ShippedRoom(benchmark::State& state, int room) {
  const RoomSequence& rooms = shipped_rooms();
  const std::string& name = rooms[static_cast<std::size_t>(room)].name;
  std::vector<InputLine> script = solution_of(name);
  // A level runs its solution up to the frame before its last line, which is never past the
  // flag; the title's demo and the completion screen run on without an end.
  std::int64_t frames = 0;
  if (!script.empty()) {
    frames = script.back().frame - 1;
  } else if (room == 0) {
    frames = kBootFrames;
  }
  RoomRunner runner(rooms, shipped_sprites(), room, std::move(script), frames);
  runner.run(state,
             static_cast<std::int64_t>(rooms[static_cast<std::size_t>(room)].instances.size()));
}

void BM_SyntheticRoom(benchmark::State& state) {
  const SyntheticRoom synthetic = synthetic_room(game_objects(), static_cast<int>(state.range(0)));
  const RoomSequence rooms{synthetic.layout};
  RoomRunner runner(rooms, shipped_sprites(), 0, {}, 0, synthetic_stick);
  state.counters["walls"] = benchmark::Counter(synthetic.walls);
  state.counters["movers"] = benchmark::Counter(synthetic.movers);
  runner.run(state, static_cast<std::int64_t>(rooms.front().instances.size()));
}

// 99,998 movers of one object stacked on one cell of a walled room, the player and its flag
// beside them: every mover's solid tests find the stack, and each must cost a test or two, not a
// walk over the stack, for the frame to stay linear in the movers. (The level check refuses more
// than 16 solids on a cell, so that no pack it passes can make a room of the other kind, where a
// stack of walls is walked by every mover going past it.)
RoomLayout stacked_room(const char* mover, int count, bool near = false) {
  const ObjectRegistry& objects = game_objects();
  RoomLayout room;
  room.name = "stacked";
  room.width = 1280;
  room.height = 800;
  const auto place = [&](const char* name, int x, int y) {
    room.instances.push_back({objects.find(name), x, y, {}, std::nullopt});
  };
  for (int c = 0; c < 40; ++c) {
    place("wall_obj", 32 * c, 0);
    place("wall_obj", 32 * c, 768);
  }
  for (int r = 1; r < 24; ++r) {
    place("wall_obj", 0, 32 * r);
    place("wall_obj", 1248, 32 * r);
  }
  place("pl", 100, 100);
  place("flag_obj", 1100, 700);
  for (int i = 0; i < count; ++i) place(mover, near ? 160 : 608, near ? 100 : 384);
  return room;
}

void BM_StackedMovers(benchmark::State& state, const char* mover) {
  const RoomSequence rooms{stacked_room(mover, static_cast<int>(state.range(0)))};
  RoomRunner runner(rooms, shipped_sprites(), 0, {}, 0, synthetic_stick);
  runner.run(state, static_cast<std::int64_t>(rooms.front().instances.size()));
}

// The most crowded room the level check passes: as many solids on every cell as it allows,
// rows of moving blocks between rows of walls, so that every block's every test looks through
// full cells that it does not overlap, as many movers as it allows, and as many players.
RoomLayout crowded_room(int per_cell, int movers) {
  const ObjectRegistry& objects = game_objects();
  RoomLayout room;
  room.name = "crowded";
  constexpr int kColumns = 100;
  room.width = kColumns * 32;
  const auto place = [&](const char* name, int x, int y) {
    room.instances.push_back({objects.find(name), x, y, {}, std::nullopt});
  };
  for (int i = 0; i < 8; ++i) place("pl", 40 + 30 * i, 40);
  place("flag_obj", 64, 64);
  int blocks = 0;
  int walls = 0;
  int r = 2;
  for (; blocks < movers || walls < movers; ++r) {
    const bool of_blocks = r % 2 == 0 && blocks < movers;
    for (int c = 0; c < kColumns; ++c) {
      for (int k = 0; k < per_cell; ++k) {
        if (of_blocks && blocks < movers) {
          place("movingblock", 32 * c, 32 * r);
          ++blocks;
        } else if (!of_blocks && walls < movers) {
          place("wall_obj", 32 * c, 32 * r);
          ++walls;
        }
      }
    }
  }
  room.height = 32 * (r + 1);
  return room;
}

// Creepers chasing the player, every one of them every frame: the dearest mover there is.
void BM_ChasingCreepers(benchmark::State& state) {
  const RoomSequence rooms{stacked_room("creeper", static_cast<int>(state.range(0)), true)};
  RoomRunner runner(rooms, shipped_sprites(), 0, {}, 0, synthetic_stick);
  runner.run(state, static_cast<std::int64_t>(rooms.front().instances.size()));
}

void BM_CrowdedRoom(benchmark::State& state) {
  const RoomSequence rooms{
      crowded_room(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)))};
  RoomRunner runner(rooms, shipped_sprites(), 0, {}, 0, synthetic_stick);
  runner.run(state, static_cast<std::int64_t>(rooms.front().instances.size()));
}

const bool kRegistered = [] {
  const RoomSequence& rooms = shipped_rooms();
  for (std::size_t i = 0; i < rooms.size(); ++i) {
    benchmark::RegisterBenchmark(("BM_ShippedRoom/" + rooms[i].name).c_str(), BM_ShippedRoom,
                                 static_cast<int>(i))
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("BM_SyntheticRoom", BM_SyntheticRoom)
      ->Arg(1000)
      ->Arg(10000)
      ->Arg(50000)
      ->Unit(benchmark::kMicrosecond)
      ->Complexity(benchmark::oN);
  for (const char* mover : {"movingblock", "spike_obj", "creeper", "wall_obj_orb"}) {
    benchmark::RegisterBenchmark(("BM_StackedMovers/" + std::string(mover)).c_str(),
                                 BM_StackedMovers, mover)
        ->Arg(10'000)
        ->Arg(50'000)
        ->Arg(99'998)
        ->Unit(benchmark::kMillisecond)
        ->Complexity(benchmark::oN);
  }
  benchmark::RegisterBenchmark("BM_ChasingCreepers", BM_ChasingCreepers)
      ->Arg(49'995)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_CrowdedRoom", BM_CrowdedRoom)
      ->Args({1, 49'995})
      ->Args({2, 49'995})
      ->Args({4, 49'995})
      ->Args({4, 30'000})
      ->Args({16, 49'995})
      ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
}  // namespace nearsight

BENCHMARK_MAIN();
