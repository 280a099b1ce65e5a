// The game's window on a real X server with no window manager, as under a bare Xvfb: F11 and
// Alt+Enter must still give a whole picture, the window covering the screen and the room
// letterboxed in it, and then the window as it was. What the test reads is the screen as the X
// server has it, not what SDL believes it drew.
//
// It needs an X server of its own; ctest runs it under xvfb-run as sdl.window_bare_x (with
// NEARSIGHT_BARE_X set). Anywhere else it is skipped: on a desktop a window manager would answer.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/sdl/sdl_session.hpp"
#include "adapters/sdl/window.hpp"
#include "adapters/sdl/window_manager.hpp"
#include "support/surface_pixels.hpp"

// Last: Xlib's macros would rename words in the headers above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace nearsight {

// For the failures' messages (found beside the type).
void PrintTo(const WindowSize& size, std::ostream* os) {
  *os << size.width << " x " << size.height;
}

namespace {

// The renderers the window may end with: OpenGL through Mesa where it is there, else SDL's own.
// Mesa's drivers keep allocations for the process's life and are unloaded before LeakSanitizer
// looks, so that it reports them as leaks it cannot even name: the sanitizer build tries the
// software one only.
#if defined(__SANITIZE_ADDRESS__)
constexpr const char* kRenderers[] = {"software"};
#else
constexpr const char* kRenderers[] = {"opengl", "software"};
#endif

// Which renderer the windows opened while it lives get, asked as a player asks, by name alone: the
// window itself sees to it that the software renderer's picture goes to X directly.
class RendererChoice {
 public:
  explicit RendererChoice(const char* name) { SDL_SetHint(SDL_HINT_RENDER_DRIVER, name); }
  ~RendererChoice() {
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
    SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
  }
  RendererChoice(const RendererChoice&) = delete;
  RendererChoice& operator=(const RendererChoice&) = delete;
};

std::string renderer_name(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  return SDL_GetRendererInfo(renderer, &info) == 0 ? info.name : SDL_GetError();
}

constexpr Rgb kBand{255, 0, 0};
constexpr Rgb kRoom{255, 255, 255};

// Where a colour lies on the screen: the box of its pixels, right and bottom just past them.
struct Box {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  friend bool operator==(const Box&, const Box&) = default;
};

std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "(" << b.left << ", " << b.top << ")-(" << b.right << ", " << b.bottom << ")";
}

class BareX : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("NEARSIGHT_BARE_X") == nullptr) {
      GTEST_SKIP() << "needs an X server with no window manager: ctest runs it as "
                      "sdl.window_bare_x, under xvfb-run";
    }
    setenv("SDL_VIDEODRIVER", "x11", 1);
    session_ = std::make_unique<SdlSession>(SDL_INIT_VIDEO);
  }
  void TearDown() override { session_.reset(); }

  static Display* display_of(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    EXPECT_EQ(SDL_GetWindowWMInfo(window, &info), SDL_TRUE) << SDL_GetError();
    return info.info.x11.display;
  }

  // Lets the window and the renderer follow the server, as the game's loop does, until the server
  // has the window at `size` (or a second has passed).
  static void settle(SDL_Window* window, WindowSize size) {
    for (int i = 0; i < 100; ++i) {
      SDL_Event event;
      while (SDL_PollEvent(&event)) {
      }
      if (server_window_size(window) == size) break;
      SDL_Delay(10);
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
  }

  // Draws the room in white and the bands around it in red, presents, and returns where the
  // white and the red lie on the whole screen.
  static std::pair<Box, Box> draw_and_look(SdlWindow& window) {
    SDL_Renderer* renderer = window.renderer();
    for (int frame = 0; frame < 2; ++frame) {
      SDL_SetRenderDrawColor(renderer, kBand.r, kBand.g, kBand.b, 255);
      SDL_RenderClear(renderer);
      SDL_SetRenderDrawColor(renderer, kRoom.r, kRoom.g, kRoom.b, 255);
      int width = 0;
      int height = 0;
      SDL_RenderGetLogicalSize(renderer, &width, &height);
      const SDL_Rect room{0, 0, width, height};
      SDL_RenderFillRect(renderer, &room);
      window.present();
    }
    Display* display = display_of(SDL_RenderGetWindow(renderer));
    XSync(display, False);
    const int screen_width = DisplayWidth(display, DefaultScreen(display));
    const int screen_height = DisplayHeight(display, DefaultScreen(display));
    XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, screen_width,
                              screen_height, AllPlanes, ZPixmap);
    EXPECT_NE(image, nullptr);
    if (image == nullptr) return {};
    Box room{screen_width, screen_height, 0, 0};
    Box drawn = room;
    for (int y = 0; y < screen_height; ++y) {
      for (int x = 0; x < screen_width; ++x) {
        const unsigned long pixel = XGetPixel(image, x, y);
        const Rgb rgb{static_cast<int>((pixel >> 16) & 0xff), static_cast<int>((pixel >> 8) & 0xff),
                      static_cast<int>(pixel & 0xff)};
        const auto take = [&](Box& box) {
          box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                 std::max(box.bottom, y + 1)};
        };
        if (rgb == kRoom) take(room);
        if (rgb == kRoom || rgb == kBand) take(drawn);
      }
    }
    XDestroyImage(image);
    return {room, drawn};
  }

  static SDL_Event key(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = mod;
    return event;
  }

 private:
  std::unique_ptr<SdlSession> session_;
};

// On a 1024 x 768 screen (as ctest starts it) the window opens at 912 x 513, centred. Fullscreen,
// the whole screen is the window's: a 1280 x 704 room at 0.8 is 1024 x 563, with bands of 102
// above and below (102.4 each: SDL rounds the top to 102 and the room's height to 563, or a pixel
// either way); a 1280 x 800 room 1024 x 640, bands of 64.
TEST_F(BareX, FullscreenCoversTheScreenAndWindowedComesBackAsItWas) {
  struct Case {
    int room_width, room_height;
    Box fullscreen_room;
    Box windowed_room;  // in the 912 x 513 window at (56, 127)
  };
  for (const char* renderer : kRenderers) {
    const RendererChoice choice(renderer);
    for (const Case& c : {
             Case{1280, 704, {0, 102, 1024, 666}, {56, 127 + 7, 56 + 912, 127 + 7 + 501}},
             Case{1280, 800, {0, 64, 1024, 704}, {56 + 46, 127, 56 + 46 + 820, 127 + 513}},
         }) {
      SCOPED_TRACE(testing::Message()
                   << renderer << ", room " << c.room_width << " x " << c.room_height);
      SdlWindow window("test", c.room_width, c.room_height);
      ASSERT_EQ(renderer_name(window.renderer()), renderer);
      if (std::string_view(renderer) == "software") {
        // SDL 2.26 would show the software picture through an OpenGL texture, drawn by Mesa in
        // software, at many times the cost; then an OpenGL context would be current here.
        EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr) << "the picture goes through OpenGL";
      }
      SDL_Window* sdl_window = SDL_RenderGetWindow(window.renderer());
      EXPECT_FALSE(system_makes_fullscreen(sdl_window)) << "a bare X server has no window manager";
      const WindowSize windowed{912, 513};
      settle(sdl_window, windowed);
      ASSERT_EQ(server_window_size(sdl_window), windowed);
      EXPECT_EQ(window.mode(), WindowMode::windowed);
      EXPECT_EQ(window.windowed_size(), windowed);

      const auto near = [](Box a, Box b) {
        return std::abs(a.left - b.left) <= 1 && std::abs(a.top - b.top) <= 1 &&
               std::abs(a.right - b.right) <= 1 && std::abs(a.bottom - b.bottom) <= 1;
      };
      // Each way round: F11 in and Alt+Enter out, then Alt+Enter in and F11 out.
      for (const auto& [in, out] : {std::pair{key(SDLK_F11), key(SDLK_RETURN, KMOD_LALT)},
                                    std::pair{key(SDLK_RETURN, KMOD_RALT), key(SDLK_F11)}}) {
        EXPECT_EQ(window.handle(in), SdlWindow::EventUse::used);
        settle(sdl_window, {1024, 768});
        EXPECT_EQ(server_window_size(sdl_window), (WindowSize{1024, 768}));
        EXPECT_EQ(window.mode(), WindowMode::fullscreen);
        EXPECT_EQ(window.windowed_size(), windowed) << "the size to go back to";
        int output_width = 0;
        int output_height = 0;
        SDL_GetRendererOutputSize(window.renderer(), &output_width, &output_height);
        EXPECT_EQ(output_width, 1024);
        EXPECT_EQ(output_height, 768);
        auto [room, drawn] = draw_and_look(window);
        EXPECT_PRED2(near, room, c.fullscreen_room) << "the room is " << room;
        EXPECT_EQ(drawn, (Box{0, 0, 1024, 768})) << "the window covers the screen";

        EXPECT_EQ(window.handle(out), SdlWindow::EventUse::used);
        settle(sdl_window, windowed);
        EXPECT_EQ(server_window_size(sdl_window), windowed);
        EXPECT_EQ(window.mode(), WindowMode::windowed);
        std::tie(room, drawn) = draw_and_look(window);
        EXPECT_PRED2(near, room, c.windowed_room) << "the room is " << room;
        EXPECT_EQ(drawn, (Box{56, 127, 56 + 912, 127 + 513})) << "the window is back in its place";
      }
    }
  }
}

// Started fullscreen (--fullscreen), the window covers the screen from its first frame, and
// windowed it takes the size it would have opened at.
TEST_F(BareX, StartedFullscreenGoesBackToTheSizeItWouldHaveOpenedAt) {
  const RendererChoice choice(kRenderers[0]);
  SdlWindow window("test", 1280, 704, WindowMode::fullscreen);
  SDL_Window* sdl_window = SDL_RenderGetWindow(window.renderer());
  settle(sdl_window, {1024, 768});
  EXPECT_EQ(server_window_size(sdl_window), (WindowSize{1024, 768}));
  EXPECT_EQ(window.mode(), WindowMode::fullscreen);
  EXPECT_EQ(window.windowed_size(), (WindowSize{912, 513}));
  const auto [room, drawn] = draw_and_look(window);
  EXPECT_EQ(drawn, (Box{0, 0, 1024, 768}));
  window.set_mode(WindowMode::windowed);
  settle(sdl_window, {912, 513});
  EXPECT_EQ(server_window_size(sdl_window), (WindowSize{912, 513}));
}

// SDL's 2D renderers never test depth, and SDL would ask OpenGL for a depth buffer the window's
// size by default, which a software OpenGL keeps in the game's memory (6 MiB in the window a
// 1920 x 1080 desktop gives). What the driver gave is asked of the renderer's own context, current
// on this thread once the renderer is made (the default framebuffer's depth bits), and the window
// still draws its whole picture.
TEST_F(BareX, TheOpenGLWindowHasNoDepthBuffer) {
  const RendererChoice choice("opengl");
  SdlWindow window("test", 1280, 704, WindowMode::windowed);
  if (renderer_name(window.renderer()) != "opengl") {
    GTEST_SKIP() << "no OpenGL renderer on this X server: " << renderer_name(window.renderer());
  }
  settle(SDL_RenderGetWindow(window.renderer()), {912, 513});
  const auto [room, drawn] = draw_and_look(window);
  EXPECT_EQ(drawn.right - drawn.left, 912);
  using GetIntegers = void (*)(unsigned int, int*);
  const auto get_integers = reinterpret_cast<GetIntegers>(SDL_GL_GetProcAddress("glGetIntegerv"));
  ASSERT_NE(get_integers, nullptr) << SDL_GetError();
  constexpr unsigned int kDepthBits = 0x0D56;  // GL_DEPTH_BITS
  int depth = -1;
  get_integers(kDepthBits, &depth);
  EXPECT_EQ(depth, 0);
}

}  // namespace
}  // namespace nearsight
