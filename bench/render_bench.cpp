// Drawing real frames of shipped rooms with the game's canvas, two ways side by side: every draw
// the core calls for (Drawing::everything), and only what can be seen (Drawing::visible, what the
// game does). The frames are what the core drew in that room, a second of them in a row from a
// frame of its solution (or of the title's demo), recorded in call order and replayed.
//
// Each scene is drawn on four targets: SDL's software renderer into a surface of the room's size
// (as the runner's screenshots), and windows of SDL's offscreen video driver of 1728 x 972, the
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
#include <variant>
#include <vector>

#include "flow/game.hpp"
#include "level/assets.hpp"
#include "level/level_loader.hpp"
#include "objects/registry.hpp"
#include "platform/recording/recording.hpp"
#include "platform/sdl/colours.hpp"
#include "platform/sdl/sdl_canvas.hpp"
#include "platform/sdl/sdl_session.hpp"
#include "platform/sdl/sprite_textures.hpp"
#include "platform/sdl/text_textures.hpp"
#include "sim/input_script.hpp"
#include "sim/simulation.hpp"

namespace nearsight {
namespace {

// Windows without a display; set before SDL starts.
const bool kHeadless = [] {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  return true;
}();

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

struct Shipped {
  RoomSequence rooms = load_levels(assets_dir() / "levels", game_objects());
  SpriteCatalog sprites = load_sprites(assets_dir() / "sprites", game_objects());
};

const Shipped& shipped() {
  static const Shipped loaded;
  return loaded;
}

struct TextCall {
  std::string text;
  double x = 0.0;
  double y = 0.0;
  Font font = Font::font0;
  std::optional<Colour> colour;
};
using Call = std::variant<SpriteDraw, TextCall>;

// A frame's draw calls, sprites and texts in the order the core made them.
struct Frame {
  std::vector<Call> calls;
};

class CallRecorder final : public Canvas {
 public:
  void sprite(const SpriteDraw& draw) override { calls.emplace_back(draw); }
  void text(const TextDraw& draw) override {
    calls.emplace_back(TextCall{std::string(draw.text), draw.x, draw.y, draw.font, draw.colour});
  }
  std::vector<Call> calls;
};

struct Captured {
  int width = 0;
  int height = 0;
  std::vector<Frame> frames;
};

// Where the scene's mover is drawn in a frame, if it is.
std::optional<std::pair<int, int>> mover_at(const Frame& frame, SpriteId mover) {
  for (const Call& call : frame.calls) {
    const auto* draw = std::get_if<SpriteDraw>(&call);
    if (draw != nullptr && draw->sprite == mover) return std::pair{draw->x, draw->y};
  }
  return std::nullopt;
}

// Runs the core on the recording platform as the runner does, and keeps the scene's frames.
Captured capture(const Scene& scene) {
  const Shipped& game_data = shipped();
  int room = -1;
  for (std::size_t i = 0; i < game_data.rooms.size(); ++i) {
    if (game_data.rooms[i].name == scene.room) room = static_cast<int>(i);
  }
  if (room < 0) throw std::runtime_error(std::string("no room ") + scene.room);
  std::vector<sim::InputLine> lines;
  if (scene.solution != nullptr) {
    const std::filesystem::path file =
        std::filesystem::path(NEARSIGHT_SOLUTIONS_DIR) / (std::string(scene.solution) + ".txt");
    auto read = sim::read_input_file(file);
    if (!read) throw std::runtime_error("cannot read " + file.string());
    lines = std::move(*read);
  }
  RecordingPlatform platform;
  CallRecorder recorder;
  platform.clock.set(sim::kDefaultClockStart);
  Game game(game_data.rooms, game_data.sprites,
            Platform{platform.pads, platform.audio, platform.clock, recorder});
  game.start(room);
  sim::InputPlayer input(lines);
  Captured captured;
  const std::int64_t last = scene.first_frame + kFramesPerScene - 1;
  for (std::int64_t n = 1; n <= last; ++n) {
    platform.clock.set(sim::frame_time(sim::kDefaultClockStart, n, 1000.0 / 60.0));
    input.apply(n, platform.pads);
    game.run_frame();
    if (game.room().layout().name != scene.room) {
      throw std::runtime_error(std::string(scene.room) + " is left before its frame " +
                               std::to_string(last));
    }
    if (n >= scene.first_frame) {
      captured.width = game.room().width();
      captured.height = game.room().height();
      captured.frames.push_back({std::move(recorder.calls)});
    }
    recorder.calls.clear();
    platform.begin_frame();
    game.end_frame();
  }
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

// What the frames are drawn on.
struct TargetKind {
  const char* name;
  const char* driver;  // none: a software renderer over a surface of the room's size
  int width = 0;       // the window's size; 0: the room's
  int height = 0;
};

constexpr TargetKind kTargets[] = {
    {"surface", nullptr},
    {"software-1728x972", "software", 1728, 972},
    {"opengl-room", "opengl"},
    {"opengl-1728x972", "opengl", 1728, 972},
};

// A renderer of the kind asked for, with the sprites and text faces loaded for it as the game
// loads them. Both ways draw on one target with one set of textures.
class Target {
 public:
  Target(const TargetKind& kind, int room_width, int room_height) : kind_(kind) {
    if (kind.driver == nullptr) {
      surface_.reset(
          SDL_CreateRGBSurfaceWithFormat(0, room_width, room_height, 32, SDL_PIXELFORMAT_RGB888));
      if (!surface_) throw std::runtime_error(std::string("no surface: ") + SDL_GetError());
      renderer_.reset(SDL_CreateSoftwareRenderer(surface_.get()));
    } else {
      const int width = kind.width > 0 ? kind.width : room_width;
      const int height = kind.height > 0 ? kind.height : room_height;
      SDL_SetHint(SDL_HINT_RENDER_DRIVER, kind.driver);
      // The game's own scaling: smooth.
      SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
      window_.reset(
          SDL_CreateWindow("render_bench", 0, 0, width, height,
                           std::string_view(kind.driver) == "opengl" ? SDL_WINDOW_OPENGL : 0));
      if (!window_) throw std::runtime_error(std::string("no window: ") + SDL_GetError());
      renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
    }
    if (!renderer_) throw std::runtime_error(std::string("no renderer: ") + SDL_GetError());
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_.get(), &info) != 0 ||
        (kind.driver != nullptr && std::string_view(info.name) != kind.driver)) {
      throw std::runtime_error(std::string("no ") + kind.driver + " renderer here");
    }
    if (kind.driver != nullptr &&
        SDL_RenderSetLogicalSize(renderer_.get(), room_width, room_height) != 0) {
      throw std::runtime_error(std::string("cannot scale the room: ") + SDL_GetError());
    }
    rounds_down_ = std::string_view(info.name) == "software";
    if (std::string_view(info.name) == "opengl") {
      finish_ = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
    }
    sprites_ = std::make_unique<SpriteTextures>(renderer_.get(), shipped().sprites,
                                                assets_dir() / "sprites");
    texts_ = std::make_unique<TextTextures>(renderer_.get());
    float scale_x = 1.0F;
    float scale_y = 1.0F;
    SDL_RenderGetScale(renderer_.get(), &scale_x, &scale_y);
    scale_ = std::min(scale_x, scale_y);
    canvas_ = std::make_unique<SdlCanvas>(renderer_.get(), *sprites_, *texts_);
  }
  ~Target() {
    canvas_.reset();
    texts_.reset();
    sprites_.reset();
    renderer_.reset();
    window_.reset();
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
  }
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;

  // Draws the frame one way, as the game draws one: until the target holds it.
  SdlCanvas::Counts draw(const Frame& frame, SdlCanvas::Drawing drawing) {
    texts_->set_scale(scale_);
    canvas_->set_drawing(drawing);
    canvas_->begin_frame();
    for (const Call& call : frame.calls) {
      if (const auto* sprite = std::get_if<SpriteDraw>(&call)) {
        canvas_->sprite(*sprite);
      } else {
        const auto& text = std::get<TextCall>(call);
        canvas_->text({text.text, text.x, text.y, text.font, text.colour});
      }
    }
    const SdlCanvas::Counts counts = canvas_->counts();
    canvas_->end_frame();
    SDL_RenderFlush(renderer_.get());
    if (finish_ != nullptr) finish_();
    return counts;
  }

  // Whether the renderer's blender rounds down, as SDL's software renderer does.
  [[nodiscard]] bool rounds_down() const { return rounds_down_; }

  // The whole target's pixels as drawn, letterbox and all, RGB.
  std::vector<Uint32> pixels() {
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &width, &height);
    std::vector<Uint32> read(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    int room_width = 0;
    int room_height = 0;
    SDL_RenderGetLogicalSize(renderer_.get(), &room_width, &room_height);
    // Without the room's scaling the read covers the whole target.
    SDL_RenderSetLogicalSize(renderer_.get(), 0, 0);
    const int read_back = SDL_RenderReadPixels(renderer_.get(), nullptr, SDL_PIXELFORMAT_RGB888,
                                               read.data(), width * 4);
    if (room_width > 0) SDL_RenderSetLogicalSize(renderer_.get(), room_width, room_height);
    if (read_back != 0) {
      throw std::runtime_error(std::string("cannot read the frame back: ") + SDL_GetError());
    }
    for (Uint32& pixel : read) pixel &= 0xFFFFFF;
    return read;
  }

 private:
  TargetKind kind_;
  SdlPtr<SDL_Surface> surface_;
  SdlPtr<SDL_Window> window_;
  SdlPtr<SDL_Renderer> renderer_;
  std::unique_ptr<SpriteTextures> sprites_;
  std::unique_ptr<TextTextures> texts_;
  std::unique_ptr<SdlCanvas> canvas_;
  void (*finish_)() = nullptr;
  bool rounds_down_ = false;
  float scale_ = 1.0F;
};

// How two pictures of a frame differ. The software renderer's blender rounds down: where a text
// tinted the background colour is smoothed over plain background, drawing it leaves its edge one
// step darker than the background, where an exact blender leaves the background itself, and so
// does leaving the draw out. Those pixels are `rounded`; any other difference is a fault.
struct Difference {
  std::int64_t rounded = 0;
  std::int64_t other = 0;
};

constexpr Uint32 kBackgroundPixel =
    (Uint32{kRoomBackground.r} << 16) | (Uint32{kRoomBackground.g} << 8) | kRoomBackground.b;

bool one_step_darker(Uint32 pixel, Uint32 than) {
  for (const int shift : {0, 8, 16}) {
    const int a = static_cast<int>((pixel >> shift) & 0xFF);
    const int b = static_cast<int>((than >> shift) & 0xFF);
    if (a != b && a != b - 1) return false;
  }
  return true;
}

Difference compare(const std::vector<Uint32>& everything, const std::vector<Uint32>& visible) {
  Difference difference;
  for (std::size_t p = 0; p < everything.size(); ++p) {
    if (everything[p] == visible[p]) continue;
    if (visible[p] == kBackgroundPixel && one_step_darker(everything[p], kBackgroundPixel)) {
      ++difference.rounded;
    } else {
      ++difference.other;
    }
  }
  return difference;
}

using Clock = std::chrono::steady_clock;

void frames_both_ways(benchmark::State& state, const Scene& scene, const TargetKind& kind) {
  using Drawing = SdlCanvas::Drawing;
  const SdlSession session(SDL_INIT_VIDEO);
  const Captured captured = capture(scene);
  std::unique_ptr<Target> target;
  std::unique_ptr<Target> reference;
  try {
    target = std::make_unique<Target>(kind, captured.width, captured.height);
    reference = std::make_unique<Target>(kind, captured.width, captured.height);
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
    return;
  }

  // The same pictures both ways, or the comparison says nothing: the frames drawn in a row as the
  // game draws them, each against the same frame with everything drawn on a target of its own.
  double issued = 0;
  double saved = 0;
  double drawn_everything = 0;
  double rounded = 0;
  for (std::size_t i = 0; i < captured.frames.size(); ++i) {
    const SdlCanvas::Counts all = reference->draw(captured.frames[i], Drawing::everything);
    const SdlCanvas::Counts seen = target->draw(captured.frames[i], Drawing::visible);
    const Difference difference = compare(reference->pixels(), target->pixels());
    if (difference.other != 0 || (difference.rounded != 0 && !target->rounds_down())) {
      state.SkipWithError((std::string(scene.room) + " frame " +
                           std::to_string(scene.first_frame + static_cast<std::int64_t>(i)) +
                           ": the two ways differ in " +
                           std::to_string(difference.other + difference.rounded) + " pixels")
                              .c_str());
      return;
    }
    rounded += static_cast<double>(difference.rounded);
    drawn_everything += all.issued;
    issued += seen.issued;
    saved += seen.saved;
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
  state.counters["rounded_px"] = rounded / frames;
  state.counters["all_us"] = everything_mean;
  state.counters["seen_us"] = visible_mean;
  state.counters["ratio"] = visible_mean / everything_mean;
  state.counters["all_worst_us"] = everything_worst;
  state.counters["seen_worst_us"] = visible_worst;
  state.counters["worst_ratio"] = visible_worst / everything_worst;
}

const bool kRegistered = [] {
  for (const TargetKind& kind : kTargets) {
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
