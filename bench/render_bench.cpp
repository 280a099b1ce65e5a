// Drawing one real frame of a shipped room: the game's canvas against the least a plain SDL
// program must do to draw the same picture. Both draw with SDL's software renderer into a surface
// of the room's size, from the same textures loaded the same way; the frame is what the core drew
// in that room at that frame of its solution (or of the title's demo), recorded and replayed.
//
// Canvas/ROOM is everything the game does per frame for drawing: set_scale, begin_frame, every
// sprite and text call, end_frame, present, with the text cache warm as in play. Plain/ROOM is the
// bare program: one clear in the room's background colour, then per sprite its colour and alpha
// modulation and SDL_RenderCopy, per text the same with its cached texture, then present. Plain
// leaves out what only a window needs (the letterbox clear is folded into its single clear) and
// the game's own bookkeeping (the canvas's checks of each draw, the text cache's lookups and
// sweep), which is what the comparison is about. CanvasOverPlain/ROOM draws the frame both ways
// in turn, one after the other, so that both see the same machine, and reports their ratio of
// processor times.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/asset_paths.hpp"
#include "flow/game.hpp"
#include "level/level_loader.hpp"
#include "platform/recording/recording.hpp"
#include "platform/sdl/colours.hpp"
#include "platform/sdl/sdl_canvas.hpp"
#include "platform/sdl/sdl_session.hpp"
#include "platform/sdl/sprite_textures.hpp"
#include "platform/sdl/text_textures.hpp"
#include "registry/registry.hpp"
#include "sim/input_script.hpp"
#include "sim/simulation.hpp"

namespace nearsight {
namespace {

// No display is needed to draw on a surface; set before SDL starts.
const bool kHeadless = [] {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  return true;
}();

// A frame to draw: a room, how it is played (a solution, or nothing for a room that plays
// itself) and the frame to take, counted as the runner counts them, so that
// `nearsight-sim --room ROOM --frames N --input SOLUTION --screenshot N:FILE` shows it.
struct Scene {
  const char* room;
  const char* solution;  // none: no pad is touched
  std::int64_t frame;
  const char* mover;  // the avatar that must be on the move in that frame; none: no avatar
};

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

struct Frame {
  int width = 0;
  int height = 0;
  std::vector<SpriteDraw> sprites;
  std::vector<RecordedText> texts;
};

const SpriteDraw* draw_of(const std::vector<SpriteDraw>& draws, SpriteId sprite) {
  for (const SpriteDraw& draw : draws) {
    if (draw.sprite == sprite) return &draw;
  }
  return nullptr;
}

// Runs the core on the recording platform as the runner does, and keeps the scene's frame.
Frame capture(const Scene& scene) {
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
  Game game(game_data.rooms, game_data.sprites, platform.platform(), sim::kDefaultClockStart);
  game.start(room);
  sim::InputPlayer input(lines);
  FrameInput frame_input;
  const std::optional<SpriteId> mover =
      scene.mover != nullptr ? game_data.sprites.find(scene.mover) : std::nullopt;
  std::vector<SpriteDraw> before;
  Frame frame;
  for (std::int64_t n = 1; n <= scene.frame; ++n) {
    frame_input.clock = frame_clock(sim::kDefaultClockStart, n);
    input.apply(n, frame_input);
    bool left = false;
    platform.step(game, frame_input, [&](const Game& drawn) {
      left = drawn.room().layout().name != scene.room;
      if (left) return;
      if (n + 1 == scene.frame) before = platform.canvas.sprite_draws();
      if (n == scene.frame) {
        frame.width = drawn.room().width();
        frame.height = drawn.room().height();
        frame.sprites = platform.canvas.sprite_draws();
        frame.texts = platform.canvas.texts();
      }
    });
    if (left) {
      throw std::runtime_error(std::string(scene.room) + " is left before its frame " +
                               std::to_string(scene.frame));
    }
  }
  if (mover) {
    const SpriteDraw* now = draw_of(frame.sprites, *mover);
    const SpriteDraw* then = draw_of(before, *mover);
    if (now == nullptr || then == nullptr || (now->x == then->x && now->y == then->y)) {
      throw std::runtime_error(std::string(scene.room) + ": the " + scene.mover +
                               " is not moving in frame " + std::to_string(scene.frame));
    }
  }
  return frame;
}

// A software renderer over a surface of the room's size, and the sprites and text faces loaded
// for it as the game loads them. Both ways draw on one target with one set of textures: where a
// texture or the surface lies in memory changes the blits' speed by several percent from run to
// run, and the two ways must not be told apart by that.
struct Target {
  explicit Target(const Frame& frame)
      : surface(SDL_CreateRGBSurfaceWithFormat(0, frame.width, frame.height, 32,
                                               SDL_PIXELFORMAT_RGB888)),
        renderer(surface ? SDL_CreateSoftwareRenderer(surface.get()) : nullptr),
        sprites(checked(renderer.get()), shipped().sprites, assets_dir() / "sprites"),
        texts(renderer.get()) {}

  static SDL_Renderer* checked(SDL_Renderer* renderer) {
    if (renderer == nullptr) {
      throw std::runtime_error(std::string("no software renderer: ") + SDL_GetError());
    }
    return renderer;
  }

  SdlPtr<SDL_Surface> surface;
  SdlPtr<SDL_Renderer> renderer;
  SpriteTextures sprites;
  TextTextures texts;
};

// The game's way: its canvas over the recorded calls.
class CanvasDrawer {
 public:
  CanvasDrawer(const Frame& frame, Target& target)
      : frame_(frame),
        target_(target),
        canvas_(target.renderer.get(), target.sprites, target.texts) {}

  void draw() {
    target_.texts.set_scale(1.0F);
    canvas_.begin_frame();
    for (const SpriteDraw& draw : frame_.sprites) canvas_.sprite(draw);
    for (const RecordedText& text : frame_.texts) {
      canvas_.text({text.text, text.x, text.y, text.font, text.colour});
    }
    canvas_.end_frame();
    SDL_RenderPresent(target_.renderer.get());
  }

 private:
  const Frame& frame_;
  Target& target_;
  SdlCanvas canvas_;
};

// The bare program: the frame turned once into SDL's own arguments, then drawn by SDL alone.
class PlainDrawer {
 public:
  // The texts' textures are the canvas's cached ones, which it keeps while it draws them.
  PlainDrawer(const Frame& frame, Target& target) : target_(target) {
    for (const SpriteDraw& draw : frame.sprites) {
      const SpriteTexture* sprite = target_.sprites.find(draw.sprite);
      if (sprite == nullptr || !sprite->texture) continue;
      if (draw.xscale != 1.0 || draw.yscale != 1.0) {
        throw std::runtime_error("the plain program draws sprites at their own size only");
      }
      const Uint8 alpha = draw.alpha >= 1.0  ? 255
                          : draw.alpha > 0.0 ? static_cast<Uint8>(std::lround(draw.alpha * 255.0))
                                             : 0;
      // Drawn fully transparent it would change no pixel.
      if (alpha == 0) continue;
      copies_.push_back({sprite->texture.get(),
                         {draw.x, draw.y, sprite->width, sprite->height},
                         draw.blend,
                         alpha});
    }
    for (const RecordedText& text : frame.texts) {
      const TextTexture& made = target_.texts.get(text.text, text.font);
      if (!made.texture) continue;
      texts_.push_back(
          {made.texture.get(),
           {static_cast<float>(text.x), static_cast<float>(text.y), made.width, made.height},
           text.colour.value_or(kDefaultTextColour)});
    }
  }

  void draw() {
    SDL_Renderer* renderer = target_.renderer.get();
    SDL_SetRenderDrawColor(renderer, kRoomBackground.r, kRoomBackground.g, kRoomBackground.b, 255);
    SDL_RenderClear(renderer);
    for (const Copy& copy : copies_) {
      SDL_SetTextureColorMod(copy.texture, copy.blend.r, copy.blend.g, copy.blend.b);
      SDL_SetTextureAlphaMod(copy.texture, copy.alpha);
      SDL_RenderCopy(renderer, copy.texture, nullptr, &copy.target);
    }
    for (const TextCopy& text : texts_) {
      SDL_SetTextureColorMod(text.texture, text.colour.r, text.colour.g, text.colour.b);
      SDL_SetTextureAlphaMod(text.texture, 255);
      SDL_RenderCopyF(renderer, text.texture, nullptr, &text.target);
    }
    SDL_RenderPresent(renderer);
  }

 private:
  struct Copy {
    SDL_Texture* texture;
    SDL_Rect target;
    Colour blend;
    Uint8 alpha;
  };
  struct TextCopy {
    SDL_Texture* texture;
    SDL_FRect target;
    Colour colour;
  };
  Target& target_;
  std::vector<Copy> copies_;
  std::vector<TextCopy> texts_;
};

// Pixels in which the two pictures differ; both surfaces are of one size and format.
std::int64_t differing_pixels(SDL_Surface* a, SDL_Surface* b) {
  std::int64_t differ = 0;
  for (int y = 0; y < a->h; ++y) {
    const auto* row_a = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(a->pixels) +
                                                        static_cast<std::ptrdiff_t>(y) * a->pitch);
    const auto* row_b = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(b->pixels) +
                                                        static_cast<std::ptrdiff_t>(y) * b->pitch);
    for (int x = 0; x < a->w; ++x) differ += (row_a[x] & 0xFFFFFF) != (row_b[x] & 0xFFFFFF);
  }
  return differ;
}

// One scene made ready: SDL started, the frame captured, both drawers built, and the pictures
// they draw compared, since a comparison of two programs drawing different pictures says nothing.
struct Bench {
  explicit Bench(const Scene& scene)
      : session(0),
        frame(capture(scene)),
        target(frame),
        canvas(frame, target),
        plain(frame, target) {
    canvas.draw();
    const SdlPtr<SDL_Surface> drawn(SDL_DuplicateSurface(target.surface.get()));
    if (!drawn) throw std::runtime_error(std::string("cannot copy the frame: ") + SDL_GetError());
    // Nothing of the canvas's picture may stand in for a pixel the plain program leaves undrawn.
    SDL_FillRect(target.surface.get(), nullptr, SDL_MapRGB(target.surface->format, 1, 2, 3));
    plain.draw();
    differ = differing_pixels(drawn.get(), target.surface.get());
  }
  SdlSession session;
  Frame frame;
  Target target;
  CanvasDrawer canvas;
  PlainDrawer plain;
  std::int64_t differ = 0;
};

// Sets the counters every benchmark reports, and fails one whose two pictures differ.
bool ready(benchmark::State& state, const Bench& bench) {
  state.counters["sprites"] = static_cast<double>(bench.frame.sprites.size());
  state.counters["texts"] = static_cast<double>(bench.frame.texts.size());
  if (bench.differ != 0) {
    state.SkipWithError(
        ("the canvas and the plain program differ in " + std::to_string(bench.differ) + " pixels")
            .c_str());
    return false;
  }
  return true;
}

void canvas_frame(benchmark::State& state, const Scene& scene) {
  Bench bench(scene);
  if (!ready(state, bench)) return;
  for (auto _ : state) {
    bench.canvas.draw();
    benchmark::ClobberMemory();
  }
}

void plain_frame(benchmark::State& state, const Scene& scene) {
  Bench bench(scene);
  if (!ready(state, bench)) return;
  for (auto _ : state) {
    bench.plain.draw();
    benchmark::ClobberMemory();
  }
}

// The processor time this thread has used: the machine is shared, and time spent waiting for the
// core while another program runs on it is no part of either way's cost.
std::chrono::nanoseconds thread_time() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds{now.tv_sec} + std::chrono::nanoseconds{now.tv_nsec};
}

// Both ways in turn, the order swapped every iteration so that neither always follows the other;
// the iteration's time is the two draws together, in the thread's processor time.
void canvas_over_plain(benchmark::State& state, const Scene& scene) {
  using std::chrono::nanoseconds;
  Bench bench(scene);
  if (!ready(state, bench)) return;
  nanoseconds canvas_time{};
  nanoseconds plain_time{};
  bool canvas_first = true;
  for (auto _ : state) {
    nanoseconds canvas_now{};
    nanoseconds plain_now{};
    for (int half = 0; half < 2; ++half) {
      const bool canvas_turn = (half == 0) == canvas_first;
      const nanoseconds start = thread_time();
      if (canvas_turn) {
        bench.canvas.draw();
      } else {
        bench.plain.draw();
      }
      benchmark::ClobberMemory();
      (canvas_turn ? canvas_now : plain_now) = thread_time() - start;
    }
    canvas_first = !canvas_first;
    canvas_time += canvas_now;
    plain_time += plain_now;
    state.SetIterationTime(std::chrono::duration<double>(canvas_now + plain_now).count());
  }
  const double iterations = static_cast<double>(state.iterations());
  const double canvas_us = std::chrono::duration<double, std::micro>(canvas_time).count();
  const double plain_us = std::chrono::duration<double, std::micro>(plain_time).count();
  state.counters["canvas_us"] = canvas_us / iterations;
  state.counters["plain_us"] = plain_us / iterations;
  state.counters["ratio"] = canvas_us / plain_us;
}

const bool kRegistered = [] {
  for (const Scene& scene : kScenes) {
    const std::string room = scene.room;
    benchmark::RegisterBenchmark(("Canvas/" + room).c_str(), canvas_frame, scene)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("Plain/" + room).c_str(), plain_frame, scene)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("CanvasOverPlain/" + room).c_str(), canvas_over_plain, scene)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
}  // namespace nearsight

BENCHMARK_MAIN();
