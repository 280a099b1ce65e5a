#pragma once
// Real frames drawn for real, for the benchmarks and tests of what a player sees: a frame's draw
// calls as the recording canvas keeps them, in the order the core made them, and a target to
// replay them on with the game's own canvas, as the game's window or the runner's screenshots have
// it, and read back.

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "adapters/recording/recording.hpp"
#include "adapters/sdl/sdl_canvas.hpp"
#include "adapters/sdl/sdl_handles.hpp"
#include "adapters/sdl/sprite_textures.hpp"
#include "adapters/sdl/text_textures.hpp"
#include "flow/layout.hpp"
#include "flow/sprites.hpp"
#include "platform/platform.hpp"

namespace nearsight::picture {

using TextCall = RecordedText;
using DrawCall = std::variant<SpriteDraw, TextCall>;
using DrawCalls = std::vector<DrawCall>;

// The draw calls of the frame a recording canvas closed last, in call order.
DrawCalls calls_of(const RecordingCanvas& canvas);

// A run of a room's frames as the core draws them, started as the runner's --room starts it and
// played by a pad script (a level's solution; none for a room that plays itself).
struct RecordedRun {
  int width = 0;  // the room's, in pixels
  int height = 0;
  std::vector<DrawCalls> frames;  // frames `first` on, counted from 1 as the runner counts them
};
// Throws std::runtime_error when there is no such room, the script cannot be read, or the room is
// left before the last frame.
RecordedRun record_frames(const RoomSequence& rooms, const SpriteCatalog& sprites,
                          std::string_view room, const std::filesystem::path* script,
                          std::int64_t first, std::int64_t count);

// What frames are drawn on: SDL's software renderer over a surface of the room's size (as the
// runner's screenshots), or a window of SDL's offscreen video driver with the renderer named, of
// the size given, the room scaled into it as the game's window scales it (a logical size, smooth
// scaling). A window of OpenGL needs Mesa's EGL.
struct TargetKind {
  const char* name;
  const char* driver;  // none: the surface
  int width = 0;       // the window's size; 0: the room's
  int height = 0;
};

class Target {
 public:
  // Throws std::runtime_error saying why there is no such target here. Needs SDL's video started
  // (on the offscreen driver for a window).
  Target(const TargetKind& kind, int room_width, int room_height, const SpriteCatalog& sprites,
         const std::filesystem::path& sprite_dir);
  ~Target();
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;

  // Draws a frame, as the game draws one, until the target holds it.
  SdlCanvas::Counts draw(const DrawCalls& calls, SdlCanvas::Drawing drawing);
  // The whole target as drawn, letterbox and all, RGB in the low 24 bits.
  [[nodiscard]] std::vector<Uint32> pixels();

  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] int height() const { return height_; }
  // The room in window pixels, and window pixels per room pixel.
  [[nodiscard]] SDL_Rect room() const { return room_; }
  [[nodiscard]] float scale() const { return scale_; }
  [[nodiscard]] const SpriteTextures& sprites() const { return *sprites_; }
  [[nodiscard]] TextTextures& texts() { return *texts_; }
  [[nodiscard]] SdlCanvas& canvas() { return *canvas_; }

 private:
  SdlPtr<SDL_Surface> surface_;
  SdlPtr<SDL_Window> window_;
  SdlPtr<SDL_Renderer> renderer_;
  std::unique_ptr<SpriteTextures> sprites_;
  std::unique_ptr<TextTextures> texts_;
  std::unique_ptr<SdlCanvas> canvas_;
  void (*finish_)() = nullptr;  // OpenGL's glFinish
  int width_ = 0;
  int height_ = 0;
  SDL_Rect room_{0, 0, 0, 0};
  float scale_ = 1.0F;
};

inline constexpr Uint32 rgb(Colour c) {
  return (Uint32{c.r} << 16) | (Uint32{c.g} << 8) | Uint32{c.b};
}

// The pixels in which two pictures of the same target differ.
std::int64_t differing_pixels(const std::vector<Uint32>& a, const std::vector<Uint32>& b);

// Names a kind in test output.
inline void PrintTo(const TargetKind& kind, std::ostream* out) { *out << kind.name; }

}  // namespace nearsight::picture
