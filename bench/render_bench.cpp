// Drawing real frames of shipped rooms with the game's canvas, two ways side by side: every draw
// the core calls for (Drawing::everything), and only what can be seen (Drawing::visible, what the
// game does). The frames are what the core drew in that room, a second of them in a row from a
// frame of its solution (or of the title's demo), recorded in call order and replayed.
//
// Each scene is drawn on four targets: SDL's software renderer into a surface of the room's size
// (as the runner's screenshots), and windows with no display of 1728 x 972, the
// window the game opens on a 1920 x 1080 desktop, with the room scaled into it as the game scales
// it (a logical size, smooth scaling), once with the software renderer and once with OpenGL,
// which Mesa offers there through EGL; and OpenGL in a window of the room's own size. A target
// that cannot be made here is skipped, saying why.
//
// A frame's time is from its begin_frame to its drawing done on the target (SDL_RenderFlush and,
// for OpenGL, glFinish): the drawing the player waits for, without the present, which costs the
// same both ways. Each iteration draws every frame of the scene both ways, the order swapped from
// one iteration to the next, and the counters give each way's mean frame and its worst frame (the
// frame of the scene with the largest mean over the iterations) and their ratios. Before timing,
// every frame is drawn both ways and read back: the two pictures must be the same, pixel for
// pixel, or the benchmark fails.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/sdl/sdl_canvas.hpp"
#include "adapters/sdl/sdl_session.hpp"
#include "app/game_data.hpp"
#include "registry/registry.hpp"
#include "support/picture_target.hpp"

namespace nearsight {
namespace {

// Windows without a display (software ones with no OpenGL at all on the dummy driver, OpenGL
// ones through Mesa's EGL on the offscreen driver); each benchmark starts SDL on its own.
void use_video_driver(const char* renderer) {
  const bool opengl = renderer != nullptr && std::string_view(renderer) == "opengl";
  setenv("SDL_VIDEODRIVER", opengl ? "offscreen" : "dummy", 1);
}

// A span of frames to draw: a room, how it is played (a solution, or nothing for a room that plays
// itself), and the first frame of the span, counted as the runner counts them, so that
// `nearsight-sim --room ROOM --frames N --input SOLUTION --screenshot N:FILE` shows one of them.
struct Scene {
  const char* room;
  const char* solution;  // none: no pad is touched
  std::int64_t first_frame;
  const char* mover;  // the avatar that must be on the move in the span; none: no avatar
};

constexpr std::int64_t kFramesPerScene = 60;

// The title with its demo runner crossing the lit maze; lv4 with its orbiting walls under way and
// the player walking among lit walls; lv10, the room with the most draws, the player walking a lit
// corridor with a creeper at its mouth; the completion screen, texts only.
constexpr Scene kScenes[] = {
    {"title", nullptr, 120, "screen_pl"},
    {"lv4", "lv4", 234, "pl"},
    {"lv10", "lv10", 61, "pl"},
    {"end", nullptr, 30, nullptr},
};

const GameData& shipped() {
  static const GameData loaded = load_game_data();
  return loaded;
}

using picture::DrawCall;
using picture::DrawCalls;

using Captured = picture::RecordedRun;

// Where the scene's mover is drawn in a frame, if it is.
std::optional<std::pair<int, int>> mover_at(const DrawCalls& frame, SpriteId mover) {
  for (const DrawCall& call : frame) {
    const auto* draw = std::get_if<SpriteDraw>(&call);
    if (draw != nullptr && draw->sprite == mover) return std::pair{draw->x, draw->y};
  }
  return std::nullopt;
}

// Runs the core on the recording platform as the runner does, and keeps the scene's frames.
Captured capture(const Scene& scene) {
  const GameData& game_data = shipped();
  const std::filesystem::path script =
      std::filesystem::path(NEARSIGHT_SOLUTIONS_DIR) /
      (std::string(scene.solution != nullptr ? scene.solution : "") + ".txt");
  const picture::RecordedRun run = picture::record_frames(
      game_data.rooms, game_data.sprites, scene.room, scene.solution != nullptr ? &script : nullptr,
      scene.first_frame, kFramesPerScene);
  const Captured captured{run.width, run.height, run.frames};
  if (scene.mover != nullptr) {
    const SpriteId mover = game_data.sprites.find(scene.mover).value_or(kNoSprite);
    const auto first = mover_at(captured.frames.front(), mover);
    const auto then = mover_at(captured.frames.back(), mover);
    if (!first || !then || first == then) {
      throw std::runtime_error(std::string(scene.room) + ": the " + scene.mover +
                               " is not on the move from frame " +
                               std::to_string(scene.first_frame));
    }
  }
  return captured;
}

// What the frames are drawn on: the room's own size in a surface, as the screenshots, and the
// window the game opens on a 1920 x 1080 desktop.
constexpr picture::TargetKind kTargets[] = {
    {"surface", nullptr},
    {"software-1728x972", "software", 1728, 972},
    {"opengl-room", "opengl"},
    {"opengl-1728x972", "opengl", 1728, 972},
};

std::unique_ptr<picture::Target> make_target(const picture::TargetKind& kind,
                                             const Captured& captured) {
  return std::make_unique<picture::Target>(kind, captured.width, captured.height, shipped().sprites,
                                           shipped().sprite_dir);
}

using Clock = std::chrono::steady_clock;

void frames_both_ways(benchmark::State& state, const Scene& scene,
                      const picture::TargetKind& kind) {
  using Drawing = SdlCanvas::Drawing;
  use_video_driver(kind.driver);
  const SdlSession session(SDL_INIT_VIDEO);
  const Captured captured = capture(scene);
  std::unique_ptr<picture::Target> target;
  std::unique_ptr<picture::Target> reference;
  try {
    target = make_target(kind, captured);
    reference = make_target(kind, captured);
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
    return;
  }

  // The same pictures both ways, or the comparison says nothing: the frames drawn in a row as the
  // game draws them, each against the same frame with everything drawn on a target of its own.
  double issued = 0;
  double saved = 0;
  double kept = 0;
  double drawn_everything = 0;
  for (std::size_t i = 0; i < captured.frames.size(); ++i) {
    const SdlCanvas::Counts all = reference->draw(captured.frames[i], Drawing::everything);
    const SdlCanvas::Counts seen = target->draw(captured.frames[i], Drawing::visible);
    const std::int64_t differ = picture::differing_pixels(reference->pixels(), target->pixels());
    if (differ != 0) {
      state.SkipWithError((std::string(scene.room) + " frame " +
                           std::to_string(scene.first_frame + static_cast<std::int64_t>(i)) +
                           ": the two ways differ in " + std::to_string(differ) + " pixels")
                              .c_str());
      return;
    }
    drawn_everything += all.issued;
    issued += seen.issued;
    saved += seen.saved;
    kept += seen.kept;
  }
  reference.reset();

  // Each way draws the scene's frames in a row, after the last of them, so that it starts from a
  // picture of its own, as in play.
  const std::size_t count = captured.frames.size();
  std::vector<Clock::duration> everything_time(count);
  std::vector<Clock::duration> visible_time(count);
  bool everything_first = true;
  for (auto _ : state) {
    Clock::duration iteration{};
    for (int half = 0; half < 2; ++half) {
      const bool everything_turn = (half == 0) == everything_first;
      const Drawing drawing = everything_turn ? Drawing::everything : Drawing::visible;
      target->draw(captured.frames.back(), drawing);
      for (std::size_t i = 0; i < count; ++i) {
        const auto start = Clock::now();
        target->draw(captured.frames[i], drawing);
        const auto took = Clock::now() - start;
        (everything_turn ? everything_time : visible_time)[i] += took;
        iteration += took;
      }
    }
    everything_first = !everything_first;
    state.SetIterationTime(std::chrono::duration<double>(iteration).count());
  }
  const auto iterations = static_cast<double>(state.iterations());
  const auto micros = [&](Clock::duration total) {
    return std::chrono::duration<double, std::micro>(total).count() / iterations;
  };
  double everything_mean = 0;
  double visible_mean = 0;
  double everything_worst = 0;
  double visible_worst = 0;
  for (std::size_t i = 0; i < count; ++i) {
    everything_mean += micros(everything_time[i]) / static_cast<double>(count);
    visible_mean += micros(visible_time[i]) / static_cast<double>(count);
    everything_worst = std::max(everything_worst, micros(everything_time[i]));
    visible_worst = std::max(visible_worst, micros(visible_time[i]));
  }
  const auto frames = static_cast<double>(count);
  state.counters["draws"] = drawn_everything / frames;
  state.counters["issued"] = issued / frames;
  state.counters["saved"] = saved / frames;
  state.counters["kept"] = kept / frames;
  state.counters["all_us"] = everything_mean;
  state.counters["seen_us"] = visible_mean;
  state.counters["ratio"] = visible_mean / everything_mean;
  state.counters["all_worst_us"] = everything_worst;
  state.counters["seen_worst_us"] = visible_worst;
  state.counters["worst_ratio"] = visible_worst / everything_worst;
}

const bool kRegistered = [] {
  for (const picture::TargetKind& kind : kTargets) {
    for (const Scene& scene : kScenes) {
      benchmark::RegisterBenchmark(
          (std::string("SeenOverAll/") + kind.name + "/" + scene.room).c_str(), frames_both_ways,
          scene, kind)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();

}  // namespace
}  // namespace nearsight

BENCHMARK_MAIN();
