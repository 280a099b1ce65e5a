#pragma once
// Screenshots of recorded frames, drawn by the game's own canvas on a software renderer over a
// surface: no window and no display are needed, so the headless runner can take them anywhere.

#include <SDL.h>

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "adapters/recording/recording.hpp"
#include "adapters/sdl/sdl_handles.hpp"
#include "flow/sprites.hpp"
#include "platform/platform.hpp"

namespace nearsight {

struct RecordedFrame {
  int width = 0;  // the room's size, in pixels
  int height = 0;
  std::span<const DrawCall> calls;      // drawn in this order
  std::span<const RecordedText> texts;  // the slots that text calls name
};

// The frame that `canvas` recorded last, in a room of that size.
inline RecordedFrame recorded_frame(int width, int height, const RecordingCanvas& canvas) {
  return {width, height, canvas.calls(), canvas.text_slots()};
}

// The frame drawn at the room's size, its calls in their order, sprites from `NAME.png` in
// `sprite_dir`.
// Throws PlatformError.
SdlPtr<SDL_Surface> render_frame(const RecordedFrame& frame, const SpriteCatalog& sprites,
                                 const std::filesystem::path& sprite_dir);

// The same, written to `file` as a PNG. Returns what went wrong, or nothing on success.
[[nodiscard]] std::optional<std::string> write_screenshot(const std::filesystem::path& file,
                                                          const RecordedFrame& frame,
                                                          const SpriteCatalog& sprites,
                                                          const std::filesystem::path& sprite_dir);

}  // namespace nearsight
