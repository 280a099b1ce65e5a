#include "adapters/sdl/window.hpp"

#include <algorithm>
#include <string_view>

#include "adapters/sdl/platform_error.hpp"
#include "adapters/sdl/sdl_session.hpp"
#include "adapters/sdl/window_manager.hpp"

namespace nearsight {

namespace {

constexpr int kMinimumWidth = 640;

SDL_Rect desktop_bounds() {
  SDL_Rect usable{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) return usable;
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0) return {0, 0, mode.w, mode.h};
  return {0, 0, 1280, 720};
}

// With no display SDL falls back to drivers that show nothing; a game nobody can see is an error,
// unless someone asked for such a driver by name.
void require_display() {
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string_view name = driver == nullptr ? "" : driver;
  if (name != "offscreen" && name != "dummy") return;
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (asked != nullptr && name == asked) return;
  throw PlatformError(
      "no display: SDL found no screen to open a window on (DISPLAY and "
      "WAYLAND_DISPLAY unset?); run the game in a desktop session, or under "
      "xvfb-run");
}

// SDL 2.26 shows a software renderer's picture, the window's surface, through a texture of a
// second, accelerated renderer that it makes for the purpose: on a machine without a GPU that is
// OpenGL drawn in software by Mesa, an upload and a draw of the whole window every frame, which
// costs many times the picture itself (a core's worth on the title against a twentieth). Where
// the system takes the surface's memory itself (X11's shared memory, the offscreen driver's plain
// memory), SDL is asked, before the surface is first made, to hand it over directly. Elsewhere
// (Wayland in SDL 2) the texture is the only way, and SDL's choice stands; so does anyone's who
// sets SDL_FRAMEBUFFER_ACCELERATION in the environment, which outranks this hint.
void show_software_picture_directly() {
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string_view name = driver == nullptr ? "" : driver;
  if (name == "x11" || name == "offscreen") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

// Whether the renderer SDL makes for the window is its software one by name, as anyone may ask
// with SDL_RENDER_DRIVER.
bool software_renderer_asked() {
  const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  return asked != nullptr && SDL_strcasecmp(asked, "software") == 0;
}

}  // namespace

WindowSize window_size_for_desktop(int desktop_width, int desktop_height) {
  // A tenth of each side stays free; the width is a multiple of 16 so that 16:9 stays whole.
  const int room_for_width = desktop_width * 9 / 10;
  const int room_for_height = desktop_height * 9 / 10;
  int width = std::min(room_for_width, room_for_height * 16 / 9) / 16 * 16;
  width = std::max(width, kMinimumWidth);
  return {width, width / 16 * 9};
}

SdlWindow::SdlWindow(const std::string& title, int room_width, int room_height, WindowMode mode) {
  require_display();
  const SDL_Rect desktop = desktop_bounds();
  const WindowSize size = window_size_for_desktop(desktop.w, desktop.h);
  Uint32 flags = SDL_WINDOW_RESIZABLE;
#ifdef __EMSCRIPTEN__
  // A page's canvas is measured in CSS pixels, several device pixels each on a dense screen; the
  // game draws in device pixels, as it does in a desktop window, so that its text is as sharp
  // as the page's.
  flags |= SDL_WINDOW_ALLOW_HIGHDPI;
#endif
  window_.reset(SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 size.width, size.height, flags));
  if (!window_) {
    throw PlatformError(std::string("no display: SDL could not open a window (") + SDL_GetError() +
                        "); run the game in a desktop session, or under xvfb-run");
  }
  SDL_SetWindowMinimumSize(window_.get(), kSmallestWindow.width, kSmallestWindow.height);
  scale_smoothly();
  // SDL's 2D renderers never test depth, and by default SDL asks OpenGL for a depth buffer the
  // size of the window: a software OpenGL would keep one (6 MiB in a 1728 x 972 window) that
  // nothing ever reads.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  if (software_renderer_asked()) show_software_picture_directly();
  renderer_.reset(
      SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
  if (!renderer_) {
    show_software_picture_directly();
    renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
  }
  if (!renderer_) {
    throw PlatformError(std::string("SDL could not create a renderer for the window (") +
                        SDL_GetError() + ")");
  }
  SDL_RendererInfo info;
  vsync_ = SDL_GetRendererInfo(renderer_.get(), &info) == 0 &&
           (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  set_room_size(room_width, room_height);
  set_mode(mode);
}

WindowMode SdlWindow::mode() const {
  // SDL's own flag also follows a window manager that takes the window out of fullscreen.
  const bool sdl_fullscreen = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0;
  return covering_display_ || sdl_fullscreen ? WindowMode::fullscreen : WindowMode::windowed;
}

WindowSize SdlWindow::windowed_size() const {
  if (fullscreen()) return windowed_;
  WindowSize size;
  SDL_GetWindowSize(window_.get(), &size.width, &size.height);
  return size;
}

float SdlWindow::scale() const {
  float x = 1.0F;
  float y = 1.0F;
  SDL_RenderGetScale(renderer_.get(), &x, &y);
  return std::min(x, y);
}

void SdlWindow::set_room_size(int width, int height) {
  if (width <= 0 || height <= 0) return;
  if (width == room_width_ && height == room_height_) return;
  room_width_ = width;
  room_height_ = height;
  SDL_RenderSetLogicalSize(renderer_.get(), width, height);
}

void SdlWindow::set_mode(WindowMode mode) {
  if (mode == this->mode()) return;
  if (mode == WindowMode::fullscreen) {
    SDL_GetWindowSize(window_.get(), &windowed_.width, &windowed_.height);
    if (system_makes_fullscreen(window_.get())) {
      SDL_SetWindowFullscreen(window_.get(), SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
      // Nobody answers a fullscreen request here, yet nobody stands in the way of a window that
      // covers the display itself either.
      SDL_Rect display{0, 0, 0, 0};
      SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_.get()), 0), &display);
      SDL_SetWindowBordered(window_.get(), SDL_FALSE);
      SDL_SetWindowPosition(window_.get(), display.x, display.y);
      SDL_SetWindowSize(window_.get(), display.w, display.h);
      covering_display_ = true;
    }
    // The game is played with a pad or the keys; in fullscreen the pointer would only be in the
    // way.
    SDL_ShowCursor(SDL_DISABLE);
    return;
  }
  if (covering_display_) {
    SDL_SetWindowBordered(window_.get(), SDL_TRUE);
    covering_display_ = false;
  } else {
    SDL_SetWindowFullscreen(window_.get(), 0);
  }
  SDL_ShowCursor(SDL_ENABLE);
  // Without a window manager X keeps the display's size and place; the window is put back as it
  // was.
  if (windowed_.width > 0 && windowed_.height > 0) {
    SDL_SetWindowSize(window_.get(), windowed_.width, windowed_.height);
    SDL_SetWindowPosition(window_.get(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
}

void SdlWindow::toggle_fullscreen() {
  set_mode(fullscreen() ? WindowMode::windowed : WindowMode::fullscreen);
}

SdlWindow::EventUse SdlWindow::handle(const SDL_Event& event) {
  if (event.type == SDL_QUIT) return EventUse::quit;
  if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) {
    return EventUse::quit;
  }
  if (event.type != SDL_KEYDOWN) return EventUse::pass_on;
  const SDL_Keysym& key = event.key.keysym;
  const bool alt_enter =
      (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && (key.mod & KMOD_ALT) != 0;
  if (key.sym == SDLK_F11 || alt_enter) {
    // A held key repeats; only its first press toggles.
    if (event.key.repeat == 0) toggle_fullscreen();
    return EventUse::used;
  }
  return EventUse::pass_on;
}

std::optional<WindowSize> SdlWindow::set_windowed_size(WindowSize size) {
  if (fullscreen()) return std::nullopt;
  SDL_Rect usable{};
  const int display = std::max(0, SDL_GetWindowDisplayIndex(window_.get()));
  if (SDL_GetDisplayUsableBounds(display, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    size.width = std::min(size.width, usable.w);
    size.height = std::min(size.height, usable.h);
  }
  size.width = std::max(size.width, kSmallestWindow.width);
  size.height = std::max(size.height, kSmallestWindow.height);
  SDL_SetWindowSize(window_.get(), size.width, size.height);
  SDL_SetWindowPosition(window_.get(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  return size;
}

}  // namespace nearsight
