#include "adapters/sdl/screenshot.hpp"

#include <SDL_image.h>

#include "adapters/sdl/platform_error.hpp"
#include "adapters/sdl/sdl_canvas.hpp"
#include "adapters/sdl/sdl_session.hpp"

namespace nearsight {

namespace {

constexpr int kLargestSide = 16384;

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
    if (IMG_SavePNG(surface.get(), file.c_str()) != 0) {
      return file.string() + ": cannot write the screenshot (" + IMG_GetError() + ")";
    }
  } catch (const std::exception& error) {
    return error.what();
  }
  return std::nullopt;
}

}  // namespace nearsight
