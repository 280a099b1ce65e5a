/*
 * Replays one recorded frame's draw calls and texts into an off-screen surface and, when asked,
 * saves that picture as a PNG. Control runs from write_screenshot to render_frame, which starts an
 * SDL session, draws through the canvas and hands back the surface; the PNG is then encoded into a
 * string and only afterwards put on disk. Rendering reports failure by throwing, while
 * write_screenshot turns exceptions into returned text.
 */
#include "adapters/sdl/screenshot.hpp"

#include <SDL_image.h>

#include "adapters/sdl/platform_error.hpp"
#include "adapters/sdl/sdl_canvas.hpp"
#include "adapters/sdl/sdl_session.hpp"
#include "files/durable_file.hpp"

namespace nearsight {

namespace {

// A frame of 16384 by 16384 still passes and needs 1 GiB at four bytes a pixel; 16385 on either
// side is refused.
constexpr int kLargestSide = 16384;

// SDL's writes into a string: the PNG is made in memory, then written the one safe way a file
// the player keeps is written, which SDL's own file writing is not (it would write into a FIFO or
// through a planted link).
SDL_RWops* writes_into(std::string& out) {
  // The stream only borrows `out`, so the string must outlive it.
  SDL_RWops* rw = SDL_AllocRW();
  if (rw == nullptr) return nullptr;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = &out;
  rw->size = [](SDL_RWops* self) -> Sint64 {
    return static_cast<Sint64>(static_cast<std::string*>(self->hidden.unknown.data1)->size());
  };
  rw->seek = [](SDL_RWops* self, Sint64 offset, int whence) -> Sint64 {
    // Only where it stands can be asked: the writing goes on at the end.
    const auto end =
        static_cast<Sint64>(static_cast<std::string*>(self->hidden.unknown.data1)->size());
    // With 100 bytes written, offset 0 from the current place or the end gives 100, as does 100
    // from the start; 0 from the start fails with -1.
    if ((whence == RW_SEEK_CUR || whence == RW_SEEK_END) && offset == 0) return end;
    if (whence == RW_SEEK_SET && offset == end) return end;
    return SDL_SetError("a screenshot in memory is written from start to end");
  };
  rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
  rw->write = [](SDL_RWops* self, const void* data, size_t size, size_t count) -> size_t {
    static_cast<std::string*>(self->hidden.unknown.data1)
        ->append(static_cast<const char*>(data), size * count);
    // SDL counts whole objects here, not bytes.
    return count;
  };
  rw->close = [](SDL_RWops* self) -> int {
    SDL_FreeRW(self);
    return 0;
  };
  return rw;
}

}  // namespace

SdlPtr<SDL_Surface> render_frame(const RecordedFrame& frame, const SpriteCatalog& sprites,
                                 const std::filesystem::path& sprite_dir) {
  if (frame.width <= 0 || frame.height <= 0 || frame.width > kLargestSide ||
      frame.height > kLargestSide) {
    throw PlatformError("cannot take a screenshot of a room of " + std::to_string(frame.width) +
                        "x" + std::to_string(frame.height) + " pixels");
  }
  const SdlSession session(0);
  scale_smoothly();
  SdlPtr<SDL_Surface> surface(
      SDL_CreateRGBSurfaceWithFormat(0, frame.width, frame.height, 32, SDL_PIXELFORMAT_RGB888));
  if (!surface) {
    throw PlatformError(std::string("cannot make a surface for the screenshot (") + SDL_GetError() +
                        ")");
  }
  {
    // The inner scope destroys the canvas, textures and renderer, in that order, while the surface
    // they draw on and the session still exist.
    const SdlPtr<SDL_Renderer> renderer(SDL_CreateSoftwareRenderer(surface.get()));
    if (!renderer) {
      throw PlatformError(std::string("cannot make a software renderer for the screenshot (") +
                          SDL_GetError() + ")");
    }
    const SpriteTextures textures(renderer.get(), sprites, sprite_dir);
    TextTextures texts(renderer.get());
    SdlCanvas canvas(renderer.get(), textures, texts);
    canvas.begin_frame();
    canvas.draw_calls(frame.calls, frame.texts);
    // SDL may batch drawing; presenting flushes it into the surface's pixels before they are read.
    SDL_RenderPresent(renderer.get());
  }
  return surface;
}

std::optional<std::string> write_screenshot(const std::filesystem::path& file,
                                            const RecordedFrame& frame,
                                            const SpriteCatalog& sprites,
                                            const std::filesystem::path& sprite_dir) {
  try {
    const SdlPtr<SDL_Surface> surface = render_frame(frame, sprites, sprite_dir);
    std::string png;
    SDL_RWops* out = writes_into(png);
    // The final 1 has SDL_image close `out`, which frees it through the close callback.
    if (out == nullptr || IMG_SavePNG_RW(surface.get(), out, 1) != 0) {
      return file.string() + ": cannot write the screenshot (" + IMG_GetError() + ")";
    }
    if (auto error = write_file_durably(file, png, 0644)) return error;
  } catch (const std::exception& error) {
    return error.what();
  }
  return std::nullopt;
}

}  // namespace nearsight
