// The game's window for real on SDL's dummy video driver: its size, the letterboxed room, the
// window's own keys, and texts kept sharp at the window's resolution. The dummy driver rather than
// the offscreen one, because the offscreen driver loads the system's OpenGL libraries, whose
// leftovers the leak checker reports once they are unloaded.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "adapters/sdl/colours.hpp"
#include "adapters/sdl/sdl_session.hpp"
#include "adapters/sdl/text_textures.hpp"
#include "adapters/sdl/window.hpp"
#include "support/surface_pixels.hpp"

namespace nearsight {
namespace {

TEST(WindowSizeTest, LargestSixteenByNineThatFitsWithAMargin) {
  struct Case {
    int desktop_width, desktop_height;
    WindowSize window;
  };
  for (const Case c : {
           Case{1920, 1080, {1728, 972}}, Case{3840, 2160, {3456, 1944}},
           Case{1366, 768, {1216, 684}},   // the height limits: 691 of 768
           Case{2560, 1080, {1728, 972}},  // ultra-wide: the height limits
           Case{1080, 1920, {960, 540}},   // portrait: the width limits
           Case{320, 200, {640, 360}},     // never smaller than a playable window
       }) {
    const WindowSize size = window_size_for_desktop(c.desktop_width, c.desktop_height);
    EXPECT_EQ(size, c.window) << c.desktop_width << "x" << c.desktop_height << " gave "
                              << size.width << "x" << size.height;
    EXPECT_EQ(size.width * 9, size.height * 16);
  }
}

class DummyWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    session_ = std::make_unique<SdlSession>(SDL_INIT_VIDEO);
  }
  void TearDown() override { session_.reset(); }

  // Lets the renderer see the window's new size, as the game's event loop does.
  static void drain_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
  }

  static SDL_Event key(SDL_Keycode sym, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = mod;
    event.key.repeat = repeat;
    return event;
  }

 private:
  std::unique_ptr<SdlSession> session_;
};

// A room wider than the window's 4:3 keeps its proportions: it fills the width, and the bands
// above and below are the letterbox colour.
TEST_F(DummyWindow, TheRoomIsLetterboxedAtItsOwnProportions) {
  SdlWindow window("test", 1280, 704);
  // The dummy driver has no accelerated renderer: the window falls back to the software one,
  // which draws into the window's own surface, where the test can read it.
  SDL_RendererInfo info;
  ASSERT_EQ(SDL_GetRendererInfo(window.renderer(), &info), 0) << SDL_GetError();
  ASSERT_STREQ(info.name, "software");
  SDL_Window* sdl_window = SDL_RenderGetWindow(window.renderer());
  SDL_SetWindowSize(sdl_window, 1024, 768);
  drain_events();
  EXPECT_FLOAT_EQ(window.scale(), 0.8F);

  SDL_Renderer* renderer = window.renderer();
  SDL_SetRenderDrawColor(renderer, kLetterbox.r, kLetterbox.g, kLetterbox.b, 255);
  SDL_RenderClear(renderer);
  SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
  const SDL_Rect room{0, 0, 1280, 704};
  SDL_RenderFillRect(renderer, &room);
  window.present();

  SDL_Surface* surface = SDL_GetWindowSurface(sdl_window);
  ASSERT_NE(surface, nullptr) << SDL_GetError();
  ASSERT_EQ(surface->w, 1024);
  ASSERT_EQ(surface->h, 768);
  const Pixels pixels(surface);
  const auto white_at = [&](int x, int y) { return pixels.at(x, y) == Rgb{255, 255, 255}; };
  // 704 room pixels at 0.8 are 563 window pixels, centred: bands of 102 above and below.
  int top = -1;
  int bottom = -1;
  for (int y = 0; y < 768; ++y) {
    if (white_at(512, y)) {
      if (top < 0) top = y;
      bottom = y;
    }
  }
  EXPECT_NEAR(top, 102, 1);
  EXPECT_NEAR(bottom, 665, 1);
  EXPECT_TRUE(white_at(0, 384));
  EXPECT_TRUE(white_at(1023, 384));

  // Another room size rescales at once.
  window.set_room_size(512, 384);
  EXPECT_FLOAT_EQ(window.scale(), 2.0F);
}

// Escape is passed on: it opens the pause menu, which asks before the game ends.
TEST_F(DummyWindow, ClosingQuitsAndF11OrAltEnterToggleFullscreen) {
  SdlWindow window("test", 1280, 704);
  ASSERT_FALSE(window.fullscreen());

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_Event button{};
  button.type = SDL_CONTROLLERBUTTONDOWN;

  struct Case {
    const char* what;
    SDL_Event event;
    SdlWindow::EventUse use;
    bool fullscreen_after;
  };
  using Use = SdlWindow::EventUse;
  const std::vector<Case> cases = {
      {"quit", quit, Use::quit, false},
      {"close", close, Use::quit, false},
      {"escape", key(SDLK_ESCAPE), Use::pass_on, false},
      {"F11", key(SDLK_F11), Use::used, true},
      {"F11 held", key(SDLK_F11, KMOD_NONE, 1), Use::used, true},
      {"Alt+Enter", key(SDLK_RETURN, KMOD_LALT), Use::used, false},
      {"Enter", key(SDLK_RETURN), Use::pass_on, false},
      {"arrow", key(SDLK_LEFT), Use::pass_on, false},
      {"gamepad", button, Use::pass_on, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(window.handle(c.event), c.use) << c.what;
    EXPECT_EQ(window.fullscreen(), c.fullscreen_after) << c.what;
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE, !c.fullscreen_after)
        << c.what << ": the pointer hides in fullscreen only";
  }
}

// The mode a run asks for on the command line, and what the settings keep: fullscreen from the
// start, with the size that windowed goes back to.
TEST_F(DummyWindow, StartsInTheModeAskedForAndKnowsItsWindowedSize) {
  for (const WindowMode mode : {WindowMode::windowed, WindowMode::fullscreen}) {
    SdlWindow window("test", 1280, 704, mode);
    // The dummy display is 1024 x 768.
    const WindowSize opened{912, 513};
    EXPECT_EQ(window.mode(), mode);
    EXPECT_EQ(window.windowed_size(), opened);
    window.toggle_fullscreen();
    drain_events();
    EXPECT_NE(window.mode(), mode);
    EXPECT_EQ(window.windowed_size(), opened);
    window.set_mode(WindowMode::windowed);
    window.set_mode(WindowMode::windowed);  // already: nothing changes
    drain_events();
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(SDL_RenderGetWindow(window.renderer()), &width, &height);
    EXPECT_EQ((WindowSize{width, height}), opened);
  }
}

// At twice the room's size a text is rendered at twice its points, and still covers the same
// room rectangle.
TEST_F(DummyWindow, TextsAreRenderedAtTheWindowsResolution) {
  SdlWindow window("test", 640, 360);
  TextTextures texts(window.renderer());
  const auto texture_width = [](const TextTexture& text) {
    int w = 0;
    int h = 0;
    SDL_QueryTexture(text.texture.get(), nullptr, nullptr, &w, &h);
    return w;
  };
  const TextTexture& at_one = texts.get("Game Complete", Font::font0);
  const float room_width = at_one.width;
  EXPECT_EQ(texture_width(at_one), static_cast<int>(room_width));

  texts.set_scale(2.0F);
  EXPECT_EQ(texts.cached(), 0u) << "a new scale renders every text anew";
  const TextTexture& at_two = texts.get("Game Complete", Font::font0);
  EXPECT_NEAR(at_two.width, room_width, 3.0F);
  EXPECT_NEAR(texture_width(at_two), 2 * room_width, 6.0F);

  texts.set_scale(0.0F);  // not a scale: ignored
  texts.set_scale(1000.0F);
  EXPECT_EQ(texts.scale(), TextTextures::kLargestScale);
}

}  // namespace
}  // namespace nearsight
