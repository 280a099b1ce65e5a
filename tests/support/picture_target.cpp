/*
 * Plays a room in the game core with no window, keeps the draw calls of the wanted frames, and
 * replays them on an SDL target whose pixels can be read back and compared. record_frames steps
 * the game and has calls_of take the canvas's calls after each wanted frame. A Target settles its
 * renderer, scale and viewport once, in its constructor, and each draw then reuses them. pixels
 * reads whatever the target holds, so a draw comes first.
 */
#include "support/picture_target.hpp"

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "flow/game.hpp"
#include "pad_script/pad_script.hpp"
#include "pad_script/script_clock.hpp"

namespace nearsight::picture {

// A sprite call carries its sprite, but a text has to be looked up in the canvas, so the calls
// must be taken while the canvas still holds the frame.
DrawCalls calls_of(const RecordingCanvas& canvas) {
  DrawCalls calls;
  calls.reserve(canvas.calls().size());
  for (const nearsight::DrawCall& call : canvas.calls()) {
    if (call.kind == nearsight::DrawCall::Kind::sprite) {
      calls.emplace_back(call.sprite);
    } else {
      const RecordedText& text = canvas.text_of(call);
      calls.emplace_back(TextCall{text.text, text.x, text.y, text.font, text.colour});
    }
  }
  return calls;
}

RecordedRun record_frames(const RoomSequence& rooms, const SpriteCatalog& sprites,
                          std::string_view room, const std::filesystem::path* script,
                          std::int64_t first, std::int64_t count) {
  const std::optional<int> index = find_room(rooms, room);
  if (!index) throw std::runtime_error("no room " + std::string(room));
  std::vector<InputLine> lines;
  if (script != nullptr) {
    auto read = read_input_file(*script);
    if (!read) throw std::runtime_error("cannot read " + script->string());
    lines = std::move(*read);
  }
  RecordingPlatform platform;
  Game game(rooms, sprites, platform.platform(), kDefaultClockStart);
  game.start(*index);
  InputPlayer input(lines);
  FrameInput frame_input;
  RecordedRun run;
  // Play starts at frame 1 whatever `first` is, because a frame's state depends on those before
  // it. With first 61 and count 3, last is 63: sixty frames are played unrecorded, then three are
  // kept.
  const std::int64_t last = first + count - 1;
  for (std::int64_t n = 1; n <= last; ++n) {
    // The clock comes from the frame number, not from real time, so a replay sees the same times.
    frame_input.clock = frame_clock(kDefaultClockStart, n);
    input.apply(n, frame_input);
    bool left = false;
    platform.step(game, frame_input, [&](const Game& drawn) {
      // Only noted here and thrown once step has returned. Leaving the room fails the run even
      // before `first`.
      left = drawn.room().layout().name != room;
      if (left || n < first) return;
      run.width = drawn.room().width();
      run.height = drawn.room().height();
      run.frames.push_back(calls_of(platform.canvas));
    });
    if (left) {
      throw std::runtime_error(std::string(room) + " is left before its frame " +
                               std::to_string(last));
    }
  }
  return run;
}

Target::Target(const TargetKind& kind, int room_width, int room_height,
               const SpriteCatalog& sprites, const std::filesystem::path& sprite_dir) {
  if (kind.driver == nullptr) {
    surface_.reset(
        SDL_CreateRGBSurfaceWithFormat(0, room_width, room_height, 32, SDL_PIXELFORMAT_RGB888));
    if (!surface_) throw std::runtime_error(std::string("no surface: ") + SDL_GetError());
    renderer_.reset(SDL_CreateSoftwareRenderer(surface_.get()));
  } else {
    // Each side falls back by itself: a kind of 1280 by 0 for a 640x480 room gives a 1280x480
    // window.
    const int width = kind.width > 0 ? kind.width : room_width;
    const int height = kind.height > 0 ? kind.height : room_height;
    const bool opengl = std::string_view(kind.driver) == "opengl";
    window_.reset(SDL_CreateWindow(kind.name, 0, 0, width, height, opengl ? SDL_WINDOW_OPENGL : 0));
    if (!window_) {
      throw std::runtime_error(std::string("no window for ") + kind.name + ": " + SDL_GetError());
    }
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, kind.driver);
    // The game's own scaling: smooth.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
    // SDL reads the scale quality when a texture is created, so that hint stays set for the
    // textures made below.
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
  }
  if (!renderer_) {
    throw std::runtime_error(std::string("no renderer for ") + kind.name + ": " + SDL_GetError());
  }
  // SDL takes the driver hint as a preference and may fall back to another renderer, so the name
  // is checked.
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_.get(), &info) != 0 ||
      (kind.driver != nullptr && std::string_view(info.name) != kind.driver)) {
    throw std::runtime_error(std::string("no ") + kind.driver + " renderer here");
  }
  // A 640x480 room in a 1280x1024 window gets scale 2 and a 1280x960 viewport, with bars of 32
  // pixels above and below.
  if (kind.driver != nullptr &&
      SDL_RenderSetLogicalSize(renderer_.get(), room_width, room_height) != 0) {
    throw std::runtime_error(std::string("cannot scale the room: ") + SDL_GetError());
  }
  if (std::string_view(info.name) == "opengl") {
    finish_ = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
  }
  SDL_GetRendererOutputSize(renderer_.get(), &width_, &height_);
  float scale_x = 1.0F;
  float scale_y = 1.0F;
  SDL_RenderGetScale(renderer_.get(), &scale_x, &scale_y);
  scale_ = std::min(scale_x, scale_y);
  // The room's viewport in window pixels is what SDL reports at a scale of 1.
  SDL_RenderSetScale(renderer_.get(), 1.0F, 1.0F);
  SDL_RenderGetViewport(renderer_.get(), &room_);
  SDL_RenderSetScale(renderer_.get(), scale_x, scale_y);
  sprites_ = std::make_unique<SpriteTextures>(renderer_.get(), sprites, sprite_dir);
  texts_ = std::make_unique<TextTextures>(renderer_.get());
  texts_->set_scale(scale_);
  canvas_ = std::make_unique<SdlCanvas>(renderer_.get(), *sprites_, *texts_);
}

// Released in reverse order of dependence: the canvas uses the textures, which belong to the
// renderer, which draws to the window. The surface is declared first, so it is destroyed last,
// after its renderer.
Target::~Target() {
  canvas_.reset();
  texts_.reset();
  sprites_.reset();
  renderer_.reset();
  window_.reset();
}

SdlCanvas::Counts Target::draw(const DrawCalls& calls, SdlCanvas::Drawing drawing) {
  texts_->set_scale(scale_);
  canvas_->set_drawing(drawing);
  canvas_->begin_frame();
  for (const DrawCall& call : calls) {
    if (const auto* sprite = std::get_if<SpriteDraw>(&call)) {
      canvas_->sprite(*sprite);
    } else {
      const auto& text = std::get<TextCall>(call);
      canvas_->text({text.text, text.x, text.y, text.font, text.colour});
    }
  }
  canvas_->end_frame();
  const SdlCanvas::Counts counts = canvas_->counts();
  // Flushing hands SDL's batched commands to the driver; glFinish then waits until OpenGL has
  // carried them out.
  SDL_RenderFlush(renderer_.get());
  if (finish_ != nullptr) finish_();
  return counts;
}

std::vector<Uint32> Target::pixels() {
  std::vector<Uint32> read(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
  int room_width = 0;
  int room_height = 0;
  SDL_RenderGetLogicalSize(renderer_.get(), &room_width, &room_height);
  // Without the room's scaling the read covers the whole target.
  SDL_RenderSetLogicalSize(renderer_.get(), 0, 0);
  const int read_back = SDL_RenderReadPixels(renderer_.get(), nullptr, SDL_PIXELFORMAT_RGB888,
                                             read.data(), width_ * 4);
  // Restored before the error check, so a failed read leaves the scaling intact. A surface target
  // has no logical size, reads 0 here and is left alone.
  if (room_width > 0) SDL_RenderSetLogicalSize(renderer_.get(), room_width, room_height);
  if (read_back != 0) {
    throw std::runtime_error(std::string("cannot read the frame back: ") + SDL_GetError());
  }
  // The format leaves the top byte unused, so it is cleared to keep it out of comparisons.
  for (Uint32& pixel : read) pixel &= 0xFFFFFF;
  return read;
}

// Pixels that only the longer picture has count as different: sizes 10 and 8 with one mismatch
// give 3.
std::int64_t differing_pixels(const std::vector<Uint32>& a, const std::vector<Uint32>& b) {
  const std::size_t size = std::min(a.size(), b.size());
  auto differ = static_cast<std::int64_t>(std::max(a.size(), b.size()) - size);
  for (std::size_t p = 0; p < size; ++p) differ += a[p] != b[p];
  return differ;
}

}  // namespace nearsight::picture
