// What a shown frame starts from, drawn by the real canvas on a software renderer: the room
// background wherever the room is, the letterbox colour around it, whichever way the renderer's
// owner narrows the room (a logical size, a viewport, a clip).

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "adapters/sdl/colours.hpp"
#include "adapters/sdl/sdl_canvas.hpp"
#include "adapters/sdl/sdl_handles.hpp"
#include "adapters/sdl/sdl_session.hpp"
#include "adapters/sdl/sprite_textures.hpp"
#include "adapters/sdl/text_textures.hpp"
#include "flow/sprites.hpp"
#include "support/surface_pixels.hpp"

namespace nearsight {
namespace {

constexpr Rgb kBackground{kRoomBackground.r, kRoomBackground.g, kRoomBackground.b};
constexpr Rgb kBands{kLetterbox.r, kLetterbox.g, kLetterbox.b};
constexpr Rgb kStale{1, 2, 3};  // what the last frame left: none of it may show
constexpr int kWidth = 40;
constexpr int kHeight = 24;

class CanvasClear : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    session_ = std::make_unique<SdlSession>(0);
    surface_.reset(SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGB888));
    ASSERT_NE(surface_, nullptr) << SDL_GetError();
    renderer_.reset(SDL_CreateSoftwareRenderer(surface_.get()));
    ASSERT_NE(renderer_, nullptr) << SDL_GetError();
    sprites_ = std::make_unique<SpriteTextures>(renderer_.get(), SpriteCatalog{}, ".");
    texts_ = std::make_unique<TextTextures>(renderer_.get());
    canvas_ = std::make_unique<SdlCanvas>(renderer_.get(), *sprites_, *texts_);
  }
  void TearDown() override {
    canvas_.reset();
    texts_.reset();
    sprites_.reset();
    renderer_.reset();
    surface_.reset();
    session_.reset();
  }

  // A shown frame with nothing drawn in it, over a surface full of the last frame's colour.
  Pixels empty_frame() {
    SDL_FillRect(surface_.get(), nullptr,
                 SDL_MapRGB(surface_->format, kStale.r, kStale.g, kStale.b));
    canvas_->begin_frame();
    canvas_->end_frame();
    SDL_RenderPresent(renderer_.get());
    return Pixels(surface_.get());
  }

  // Whether every pixel of the rectangle is `colour`, and every pixel outside it `outside`.
  static void expect_only_inside(const Pixels& pixels, SDL_Rect inside, Rgb colour, Rgb outside) {
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const bool in =
            x >= inside.x && x < inside.x + inside.w && y >= inside.y && y < inside.y + inside.h;
        wrong += pixels.at(x, y) != (in ? colour : outside);
      }
    }
    EXPECT_EQ(wrong, 0) << "pixels of the wrong colour";
  }

  SDL_Renderer* renderer() { return renderer_.get(); }

 private:
  std::unique_ptr<SdlSession> session_;
  SdlPtr<SDL_Surface> surface_;
  SdlPtr<SDL_Renderer> renderer_;
  std::unique_ptr<SpriteTextures> sprites_;
  std::unique_ptr<TextTextures> texts_;
  std::unique_ptr<SdlCanvas> canvas_;
};

// A screenshot's surface is the room: all of it is background, nothing of the last frame stays.
TEST_F(CanvasClear, ARoomThatIsTheWholeSurfaceIsAllBackground) {
  expect_only_inside(empty_frame(), {0, 0, kWidth, kHeight}, kBackground, kBands);
}

// A room twice as wide as tall on a surface of 40 x 24: scaled 1, centred, with bands of 6 rows
// above and below.
TEST_F(CanvasClear, ALetterboxedRoomHasBandsAboveAndBelow) {
  ASSERT_EQ(SDL_RenderSetLogicalSize(renderer(), kWidth, kHeight / 2), 0) << SDL_GetError();
  expect_only_inside(empty_frame(), {0, kHeight / 4, kWidth, kHeight / 2}, kBackground, kBands);
}

// A room the owner places in a part of the target by a viewport or limits by a clip is painted
// there only, with the letterbox colour around it; the next frame on the whole target again is
// background everywhere.
TEST_F(CanvasClear, AViewportOrAClipKeepsTheRoomInsideIt) {
  const SDL_Rect part{10, 4, 20, 16};
  ASSERT_EQ(SDL_RenderSetViewport(renderer(), &part), 0) << SDL_GetError();
  expect_only_inside(empty_frame(), part, kBackground, kBands);

  ASSERT_EQ(SDL_RenderSetViewport(renderer(), nullptr), 0) << SDL_GetError();
  const SDL_Rect clip{3, 5, 7, 9};
  ASSERT_EQ(SDL_RenderSetClipRect(renderer(), &clip), 0) << SDL_GetError();
  expect_only_inside(empty_frame(), clip, kBackground, kBands);

  ASSERT_EQ(SDL_RenderSetClipRect(renderer(), nullptr), 0) << SDL_GetError();
  expect_only_inside(empty_frame(), {0, 0, kWidth, kHeight}, kBackground, kBands);
}

// A renderer shrunk by its owner's scale maps the room, viewport and all, onto a part of the
// target, though the viewport in room pixels is as large as the target.
TEST_F(CanvasClear, AShrunkRoomCoversOnlyItsPartOfTheTarget) {
  ASSERT_EQ(SDL_RenderSetScale(renderer(), 0.5F, 0.5F), 0) << SDL_GetError();
  const SDL_Rect room{0, 0, kWidth, kHeight};
  ASSERT_EQ(SDL_RenderSetViewport(renderer(), &room), 0) << SDL_GetError();
  expect_only_inside(empty_frame(), {0, 0, kWidth / 2, kHeight / 2}, kBackground, kBands);
}

}  // namespace
}  // namespace nearsight
