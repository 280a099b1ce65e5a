// The SDL platform for real, with no display: drawing on a software renderer over a surface, and
// virtual gamepads through SDL's GameController path.

#include <SDL.h>
#include <SDL_image.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "adapters/sdl/colours.hpp"
#include "adapters/sdl/font_files.hpp"
#include "adapters/sdl/platform_error.hpp"
#include "adapters/sdl/screenshot.hpp"
#include "adapters/sdl/sdl_canvas.hpp"
#include "adapters/sdl/sdl_handles.hpp"
#include "adapters/sdl/sdl_pads.hpp"
#include "adapters/sdl/sdl_session.hpp"
#include "adapters/sdl/text_textures.hpp"
#include "adapters/sdl/wall_clock.hpp"
#include "app/fixed_step.hpp"
#include "sprite_files/png_size.hpp"
#include "support/surface_pixels.hpp"
#include "support/test_rooms.hpp"

namespace nearsight {
namespace {

// Dummy video, so nothing needs a display; set before any SDL start.
const bool kHeadless = [] {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  return true;
}();

// A sprite directory of plain squares of one colour, written as the game's sprites are.
class SpriteDir {
 public:
  SpriteDir()
      : dir_(std::filesystem::temp_directory_path() /
             ("nearsight_sdl_test_" + std::to_string(getpid()))) {
    std::filesystem::create_directories(dir_);
  }
  ~SpriteDir() { std::filesystem::remove_all(dir_); }
  SpriteId add(const std::string& name, int w, int h, SDL_Color colour) {
    const SdlPtr<SDL_Surface> surface(
        SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
    SDL_FillRect(surface.get(), nullptr,
                 SDL_MapRGBA(surface->format, colour.r, colour.g, colour.b, colour.a));
    EXPECT_EQ(IMG_SavePNG(surface.get(), (dir_ / (name + ".png")).c_str()), 0);
    return catalog_.add(name, w, h);
  }
  [[nodiscard]] const std::filesystem::path& dir() const { return dir_; }
  [[nodiscard]] const SpriteCatalog& catalog() const { return catalog_; }

 private:
  std::filesystem::path dir_;
  SpriteCatalog catalog_;
};

constexpr Rgb kBackground{kRoomBackground.r, kRoomBackground.g, kRoomBackground.b};

// Multiplying white by the blend colour must give the blend colour; opacity mixes with what is
// under the sprite; scale stretches the box from its top-left corner; the rest stays background.
TEST(SdlCanvasTest, SpritesAreTintedFadedAndScaledOnTheBackground) {
  SpriteDir sprites;
  const SpriteId white = sprites.add("white", 8, 8, {255, 255, 255, 255});
  const SpriteId grey = sprites.add("grey", 8, 8, {128, 128, 128, 255});

  std::vector<SpriteDraw> draws;
  draws.push_back({0, white, 2, 2, {100, 144, 138}, 1.0, 1.0, 1.0});
  draws.push_back({1, white, 20, 2, kWhite, 0.5, 1.0, 1.0});
  draws.push_back({2, grey, 2, 20, {255, 0, 255}, 1.0, 2.0, 1.0});
  draws.push_back({3, white, 40, 2, kWhite, 0.0, 1.0, 1.0});  // fully transparent: nothing
  const SdlPtr<SDL_Surface> frame =
      render_frame({48, 32, sprite_calls(draws), {}}, sprites.catalog(), sprites.dir());
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(frame->w, 48);
  ASSERT_EQ(frame->h, 32);
  const Pixels pixels(frame.get());

  EXPECT_EQ(pixels.at(5, 5), (Rgb{100, 144, 138}));
  const Rgb mixed = pixels.at(23, 5);
  const auto half_way = [](int under) { return (255 + under) / 2; };
  EXPECT_NEAR(mixed.r, half_way(kBackground.r), 2);
  EXPECT_NEAR(mixed.g, half_way(kBackground.g), 2);
  EXPECT_NEAR(mixed.b, half_way(kBackground.b), 2);
  // A grey pixel under a blend is proportionally darker; x scale 2 reaches 16 pixels to the right.
  EXPECT_EQ(pixels.at(16, 22), (Rgb{128, 0, 128}));
  EXPECT_EQ(pixels.at(18, 22), kBackground);
  EXPECT_EQ(pixels.at(43, 5), kBackground);
  EXPECT_EQ(pixels.at(1, 1), kBackground);
}

// Texts draw in the default colour unless given one, placed by their top-left corner, and the
// written PNG holds what was rendered.
TEST(SdlCanvasTest, ScreenshotWritesTextsInTheirColoursAsPng) {
  SpriteDir sprites;
  std::vector<RecordedText> texts;
  texts.push_back({"MMMM", 4, 4, Font::font1, std::nullopt});
  texts.push_back({"MMMM", 4, 70, Font::font1, Colour{200, 10, 10}});
  const std::filesystem::path file = sprites.dir() / "shot.png";
  const std::vector<DrawCall> calls = {{DrawCall::Kind::text, {}, 0},
                                       {DrawCall::Kind::text, {}, 1}};
  const auto error =
      write_screenshot(file, {200, 140, calls, texts}, sprites.catalog(), sprites.dir());
  ASSERT_FALSE(error.has_value()) << *error;

  const SdlPtr<SDL_Surface> shot(IMG_Load(file.c_str()));
  ASSERT_NE(shot, nullptr) << IMG_GetError();
  ASSERT_EQ(shot->w, 200);
  ASSERT_EQ(shot->h, 140);
  const Pixels pixels(shot.get());
  const auto count = [&](int top, int bottom, Rgb colour) {
    return pixels.count(top, bottom, colour);
  };
  const Rgb text_white{kDefaultTextColour.r, kDefaultTextColour.g, kDefaultTextColour.b};
  // Bold capitals at 48 points fill many whole pixels below their top-left corner, none above it.
  EXPECT_GT(count(4, 66, text_white), 200);
  EXPECT_EQ(count(0, 4, text_white), 0);
  EXPECT_GT(count(70, 140, Rgb{200, 10, 10}), 200);
  EXPECT_EQ(count(70, 140, text_white), 0);

  const auto bad = write_screenshot(sprites.dir() / "no_such_dir" / "shot.png",
                                    {200, 140, {}, texts}, sprites.catalog(), sprites.dir());
  ASSERT_TRUE(bad.has_value());
  EXPECT_NE(bad->find("no_such_dir"), std::string::npos) << *bad;
}

TEST(SdlCanvasTest, MissingSpriteIsAnErrorNamingTheFile) {
  SpriteDir sprites;
  SpriteCatalog catalog = sprites.catalog();
  catalog.add("nowhere", 8, 8);
  try {
    render_frame({16, 16, {}, {}}, catalog, sprites.dir());
    FAIL() << "a missing sprite must stop the start";
  } catch (const PlatformError& error) {
    EXPECT_NE(std::string(error.what()).find("nowhere.png"), std::string::npos) << error.what();
  }
}

// A sprite file that is cut short or damaged is found before the decoder sees it, and named.
TEST(SdlCanvasTest, DamagedSpriteFilesAreFoundAndNamed) {
  SpriteDir sprites;
  sprites.add("good", 8, 8, {10, 20, 30, 255});
  std::ifstream in(sprites.dir() / "good.png", std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(png_chunk_fault(good), "");

  std::string flipped = good;
  flipped[good.size() - 20] = static_cast<char>(flipped[good.size() - 20] ^ 0x40);
  struct Case {
    std::string bytes;
    const char* fault;
  };
  const std::vector<Case> cases = {
      {good.substr(0, 40), "the file is cut short in the chunk at byte 33"},
      {good.substr(0, 50), "the file is cut short in chunk IDAT"},
      {good.substr(0, good.size() - 12), "no IEND chunk"},
      {flipped, "fails its checksum"},
      {"GIF89a" + good.substr(6), "no PNG signature"},
  };
  for (const Case& c : cases) {
    EXPECT_NE(png_chunk_fault(c.bytes).find(c.fault), std::string::npos)
        << c.fault << ": " << png_chunk_fault(c.bytes);
    std::ofstream(sprites.dir() / "good.png", std::ios::binary) << c.bytes;
    try {
      render_frame({16, 16, {}, {}}, sprites.catalog(), sprites.dir());
      ADD_FAILURE() << c.fault << ": a damaged sprite must stop the start";
    } catch (const PlatformError& error) {
      const std::string what = error.what();
      EXPECT_NE(what.find("good.png: the sprite is damaged: "), std::string::npos) << what;
      EXPECT_NE(what.find(c.fault), std::string::npos) << what;
      EXPECT_NE(what.find("nearsight-make-sprites"), std::string::npos) << what;
    }
  }
}

// A 16 x 16 surface that the game's canvas draws on with SDL's software renderer, and an 8 x 8
// white sprite to draw.
struct SurfaceCanvas {
  SpriteDir sprites;
  SpriteId white = sprites.add("white", 8, 8, {255, 255, 255, 255});
  SdlSession session{0};
  SdlPtr<SDL_Surface> surface{
      SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGB888)};
  SdlPtr<SDL_Renderer> renderer{SDL_CreateSoftwareRenderer(surface.get())};
  SpriteTextures textures{renderer.get(), sprites.catalog(), sprites.dir()};
  TextTextures texts{renderer.get()};
  SdlCanvas canvas{renderer.get(), textures, texts};
};

// Of several frames run at once to catch up, only the last is shown; the ones before it neither
// clear nor draw.
TEST(SdlCanvasTest, ACatchUpFrameThatIsNotShownDrawsNothing) {
  SurfaceCanvas drawn;
  SDL_Surface* surface = drawn.surface.get();
  SDL_Renderer* renderer = drawn.renderer.get();
  SdlCanvas& canvas = drawn.canvas;
  const SpriteId white = drawn.white;

  const SpriteDraw draw{0, white, 0, 0, {10, 200, 30}, 1.0, 1.0, 1.0};
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 1, 2, 3));
  canvas.begin_frame(SdlCanvas::Shown::no);
  canvas.sprite(draw);
  canvas.text({"MM", 0, 0, Font::font0, std::nullopt});
  canvas.end_frame();
  SDL_RenderPresent(renderer);
  EXPECT_EQ(Pixels(surface).at(4, 4), (Rgb{1, 2, 3}));
  EXPECT_EQ(Pixels(surface).at(12, 12), (Rgb{1, 2, 3}));

  canvas.begin_frame(SdlCanvas::Shown::yes);
  canvas.sprite(draw);
  canvas.end_frame();
  SDL_RenderPresent(renderer);
  EXPECT_EQ(Pixels(surface).at(4, 4), (Rgb{10, 200, 30}));
  EXPECT_EQ(Pixels(surface).at(12, 12), kBackground);
}

// The game's path: the core fills the canvas's list, and the canvas draws it in call order and
// empties it, so that the next frame draws only its own calls.
TEST(SdlCanvasTest, TheFramesListIsDrawnInCallOrderAndEmptied) {
  SurfaceCanvas drawn;
  SdlCanvas& canvas = drawn.canvas;
  const SpriteId white = drawn.white;

  canvas.begin_frame();
  canvas.frame().sprite({0, white, 0, 0, {10, 200, 30}, 1.0, 1.0, 1.0});
  canvas.frame().text({"MM", 8, 8, Font::font0, Colour{200, 10, 30}});
  canvas.frame().sprite({1, white, 4, 4, {30, 10, 200}, 1.0, 1.0, 1.0});
  canvas.draw_frame();
  canvas.end_frame();
  SDL_RenderPresent(drawn.renderer.get());
  EXPECT_TRUE(canvas.frame().calls().empty());
  EXPECT_TRUE(canvas.frame().text_slots().empty());
  const Pixels first(drawn.surface.get());
  EXPECT_EQ(first.at(1, 1), (Rgb{10, 200, 30}));
  EXPECT_EQ(first.at(6, 6), (Rgb{30, 10, 200}));  // the later sprite over the earlier
  EXPECT_EQ(canvas.counts().issued, 3);

  canvas.begin_frame();
  canvas.draw_frame();
  canvas.end_frame();
  SDL_RenderPresent(drawn.renderer.get());
  const Pixels second(drawn.surface.get());
  for (const auto& [x, y] : {std::pair{1, 1}, {6, 6}, {9, 9}, {14, 14}}) {
    EXPECT_EQ(second.at(x, y), kBackground) << x << "," << y;
  }
  EXPECT_EQ(canvas.counts().issued, 0);
}

// A text drawn every frame keeps its texture, whatever colour it is drawn in; a text no longer
// drawn is dropped after a while, so the changing timer does not pile up textures.
TEST(SdlCanvasTest, TextTexturesAreKeptWhileDrawnAndDroppedAfter) {
  const SdlSession session(0);
  const SdlPtr<SDL_Surface> surface(
      SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGB888));
  const SdlPtr<SDL_Renderer> renderer(SDL_CreateSoftwareRenderer(surface.get()));
  ASSERT_NE(renderer, nullptr) << SDL_GetError();
  TextTextures texts(renderer.get());
  const SDL_Texture* steady = texts.get("Press [O] to Start", Font::font0).texture.get();
  ASSERT_NE(steady, nullptr);
  for (std::uint64_t frame = 0; frame < 3 * TextTextures::kKeepFrames; ++frame) {
    texts.get("00:0" + std::to_string(frame % 10), Font::font0);
    ASSERT_EQ(texts.get("Press [O] to Start", Font::font0).texture.get(), steady) << frame;
    texts.end_frame();
  }
  // The same string in the other face is another text.
  EXPECT_NE(texts.get("Press [O] to Start", Font::font1).texture.get(), steady);
  EXPECT_EQ(texts.cached(), 12u);
  for (std::uint64_t frame = 0; frame <= TextTextures::kKeepFrames; ++frame) texts.end_frame();
  EXPECT_EQ(texts.cached(), 0u);
  EXPECT_EQ(texts.get("", Font::font0).texture, nullptr);
}

// The faces are found through fontconfig, else where Debian's package puts them; with neither the
// start stops with one line that says which package to install.
TEST(FontFilesTest, FoundThroughFontconfigOrDebiansDirectoryOrNamedAsMissing) {
  const std::filesystem::path config =
      std::filesystem::temp_directory_path() / ("nearsight_fonts_" + std::to_string(getpid()));
  std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
  struct Case {
    bool fontconfig_knows;
    const char* debian_dir;
    bool found;
  };
  for (const Case c : {Case{true, "/nowhere", true}, Case{false, kDebianFontDir, true},
                       Case{false, "/nowhere", false}}) {
    // A configuration with no font directories is a system whose fontconfig lists no faces.
    if (c.fontconfig_knows) {
      unsetenv("FONTCONFIG_FILE");
    } else {
      setenv("FONTCONFIG_FILE", config.c_str(), 1);
    }
    ASSERT_TRUE(FcInitReinitialize());
    for (const Font font : {Font::font0, Font::font1}) {
      const std::string face = font == Font::font0 ? "DejaVuSans.ttf" : "DejaVuSans-Bold.ttf";
      try {
        const std::filesystem::path file = find_font_file(font, c.debian_dir);
        EXPECT_TRUE(c.found) << file;
        EXPECT_EQ(file.filename(), face);
        EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
      } catch (const PlatformError& error) {
        const std::string what = error.what();
        EXPECT_FALSE(c.found) << what;
        EXPECT_NE(what.find(std::string(font_name(font))), std::string::npos) << what;
        EXPECT_NE(what.find("install fonts-dejavu-core"), std::string::npos) << what;
        EXPECT_EQ(what.find('\n'), std::string::npos) << what;
      }
    }
  }
  unsetenv("FONTCONFIG_FILE");
  EXPECT_TRUE(FcInitReinitialize());
  std::filesystem::remove(config);
}

// --- gamepads

class VirtualPads : public ::testing::Test {
 protected:
  void SetUp() override { session_ = std::make_unique<SdlSession>(SDL_INIT_GAMECONTROLLER); }
  void TearDown() override {
    for (int index = SDL_NumJoysticks() - 1; index >= 0; --index) {
      if (SDL_JoystickIsVirtual(index)) SDL_JoystickDetachVirtual(index);
    }
    session_.reset();
  }

  // Plugs a gamepad in and returns its joystick instance id.
  SDL_JoystickID plug() {
    const int index = SDL_JoystickAttachVirtual(
        SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    EXPECT_GE(index, 0) << SDL_GetError();
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    // The test's own handle, to move the virtual sticks and buttons.
    handles_.push_back(SDL_JoystickOpen(index));
    return id;
  }
  void unplug(SDL_JoystickID id) {
    for (auto it = handles_.begin(); it != handles_.end(); ++it) {
      if (SDL_JoystickInstanceID(*it) == id) {
        SDL_JoystickClose(*it);
        handles_.erase(it);
        break;
      }
    }
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
      if (SDL_JoystickGetDeviceInstanceID(index) == id) SDL_JoystickDetachVirtual(index);
    }
  }
  SDL_Joystick* handle(SDL_JoystickID id) { return SDL_JoystickFromInstanceID(id); }

  // What the game's loop does between two frames: every event to the pads, then the latch.
  void next_frame(SdlPads& pads) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) pads.handle(event);
    pads.latch();
  }
  // Lets SDL see the virtual device's new state, as happens many times between frames.
  static void pump() { SDL_PumpEvents(); }

 private:
  std::unique_ptr<SdlSession> session_;
  std::vector<SDL_Joystick*> handles_;
};

TEST_F(VirtualPads, StickAndButtonsGoThroughTheControllerPath) {
  const SDL_JoystickID id = plug();
  SdlPads pads(SdlPads::Keyboard::without);
  next_frame(pads);
  ASSERT_EQ(pads.slot_of_pad(id), 0);

  struct StickCase {
    Sint16 x, y;
    double lh, ly;
  };
  for (const StickCase c : {StickCase{32767, -32768, 1.0, -1.0}, StickCase{0, 16384, 0.0, 0.5},
                            StickCase{-16384, 0, -0.5, 0.0}}) {
    SDL_JoystickSetVirtualAxis(handle(id), SDL_CONTROLLER_AXIS_LEFTX, c.x);
    SDL_JoystickSetVirtualAxis(handle(id), SDL_CONTROLLER_AXIS_LEFTY, c.y);
    next_frame(pads);
    EXPECT_NEAR(pads.pad(0).lh, c.lh, 1e-4) << c.x;
    EXPECT_NEAR(pads.pad(0).ly, c.ly, 1e-4) << c.y;
  }

  // Pressed and released between two frames: down in the next frame, once.
  SDL_JoystickSetVirtualButton(handle(id), SDL_CONTROLLER_BUTTON_A, 1);
  pump();
  SDL_JoystickSetVirtualButton(handle(id), SDL_CONTROLLER_BUTTON_A, 0);
  pump();
  next_frame(pads);
  EXPECT_TRUE(pads.pad(0).a_pressed);
  EXPECT_FALSE(pads.pad(0).rb_pressed);
  next_frame(pads);
  EXPECT_FALSE(pads.pad(0).a_pressed);

  // Held over several frames: down in the first only.
  SDL_JoystickSetVirtualButton(handle(id), SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 1);
  std::vector<bool> went_down;
  for (int frame = 0; frame < 3; ++frame) {
    next_frame(pads);
    went_down.push_back(pads.pad(0).rb_pressed);
  }
  EXPECT_EQ(went_down, (std::vector<bool>{true, false, false}));
  EXPECT_FALSE(pads.pad(0).a_pressed);
  // Other pads read at rest.
  EXPECT_EQ(pads.pad(1).lh, 0.0);
  EXPECT_FALSE(pads.pad(1).rb_pressed);
}

TEST_F(VirtualPads, UnplugFreesTheSlotAndAReplugTakesTheLowestFree) {
  const SDL_JoystickID first = plug();
  SdlPads pads;  // the keyboard connects after the pad present at start
  next_frame(pads);
  EXPECT_EQ(pads.slot_of_pad(first), 0);
  EXPECT_EQ(pads.slot_of_keyboard(), 1);

  const SDL_JoystickID second = plug();
  next_frame(pads);
  EXPECT_EQ(pads.slot_of_pad(second), 2);

  SDL_JoystickSetVirtualAxis(handle(first), SDL_CONTROLLER_AXIS_LEFTX, 32767);
  next_frame(pads);
  EXPECT_EQ(pads.pad(0).lh, 1.0);
  // Pressed, then pulled out before the next frame: its press goes with it.
  SDL_JoystickSetVirtualButton(handle(first), SDL_CONTROLLER_BUTTON_A, 1);
  pump();
  unplug(first);
  next_frame(pads);
  EXPECT_EQ(pads.slot_of_pad(first), std::nullopt);
  EXPECT_EQ(pads.pad(0).lh, 0.0) << "an unplugged pad reads at rest";
  EXPECT_FALSE(pads.pad(0).a_pressed);

  const SDL_JoystickID third = plug();
  next_frame(pads);
  EXPECT_EQ(pads.slot_of_pad(third), 0);
  EXPECT_EQ(pads.slot_of_pad(second), 2);
  EXPECT_EQ(pads.slot_of_keyboard(), 1);

  // With every slot taken a new pad waits, and takes the slot the next unplug frees.
  std::vector<SDL_JoystickID> more = {plug(), plug()};
  const SDL_JoystickID waiting = plug();
  next_frame(pads);
  EXPECT_EQ(pads.slot_of_pad(more[0]), 3);
  EXPECT_EQ(pads.slot_of_pad(more[1]), 4);
  EXPECT_EQ(pads.slot_of_pad(waiting), std::nullopt);
  unplug(second);
  next_frame(pads);
  EXPECT_EQ(pads.slot_of_pad(waiting), 2);
}

// The real pads feeding the real core: a level room with the player at (100, 100) and room to
// move, run frame by frame as the game's loop runs it.
class PadsInALevel {
 public:
  explicit PadsInALevel(SdlPads& pads, int controlling_pad = 0)
      : pads_(pads),
        rooms_{::nearsight::testing::RoomBuilder("lv1").place("pl", 100, 100).build()},
        sprites_(::nearsight::testing::test_sprites()),
        game_(rooms_, sprites_, recording_.platform(), DateTime{}) {
    game_.shared().padnumber = controlling_pad;
    game_.start();
  }

  // One frame: every event to the pads, the latch, the frame's steps. Returns the request that
  // counted in it.
  RoomRequest::Type frame() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) pads_.handle(event);
    pads_.latch();
    input_.pads = pads_.slots();
    RoomRequest::Type request = RoomRequest::Type::none;
    recording_.step(game_, input_, [&](const Game& drawn) {
      request = drawn.pending_request().type;
      played_.insert(played_.end(), recording_.audio.played().begin(),
                     recording_.audio.played().end());
    });
    return request;
  }
  // Runs `count` frames and returns where the player stands after them; fails on a restart.
  ::nearsight::testing::Point frames(int count) {
    for (int i = 0; i < count; ++i) EXPECT_EQ(frame(), RoomRequest::Type::none) << "frame " << i;
    return player();
  }
  [[nodiscard]] ::nearsight::testing::Point player() const {
    for (const auto& inst : game_.room().instances()) {
      if (inst->alive() && inst->obj() == "pl") return {inst->x, inst->y};
    }
    ADD_FAILURE() << "no player";
    return {};
  }
  // Every sound the frames so far played.
  [[nodiscard]] const std::vector<PlayedSound>& played() const { return played_; }

 private:
  SdlPads& pads_;
  RecordingPlatform recording_;
  FrameInput input_;
  RoomSequence rooms_;
  SpriteCatalog sprites_;
  Game game_;
  std::vector<PlayedSound> played_;
};

using ::nearsight::testing::Point;

// The steering pad pulled out mid-move: the player stops in that very frame, and a restart press
// made just before the pull goes with the pad rather than restarting the room then or later.
// Plugged in again, the pad takes its old slot, the lowest free, and steers again.
TEST_F(VirtualPads, TheSteeringPadUnpluggedMidMoveStopsThePlayerAndSteersAgainReplugged) {
  const SDL_JoystickID first = plug();
  SdlPads pads;
  PadsInALevel level(pads);
  ASSERT_EQ(pads.slot_of_pad(first), 0);
  ASSERT_EQ(pads.slot_of_keyboard(), 1);

  SDL_JoystickSetVirtualAxis(handle(first), SDL_CONTROLLER_AXIS_LEFTX, 32767);
  EXPECT_EQ(level.frames(3), (Point{133, 100})) << "11 pixels a frame to the right";

  SDL_JoystickSetVirtualButton(handle(first), SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 1);
  pump();
  unplug(first);
  EXPECT_EQ(level.frames(1), (Point{133, 100})) << "stopped in the frame of the unplug";
  EXPECT_EQ(pads.slot_of_pad(first), std::nullopt);
  EXPECT_EQ(level.frames(30), (Point{133, 100}));
  EXPECT_TRUE(level.played().empty()) << "no restart, so no blip";

  const SDL_JoystickID again = plug();
  SDL_JoystickSetVirtualAxis(handle(again), SDL_CONTROLLER_AXIS_LEFTY, 32767);
  EXPECT_EQ(level.frames(2), (Point{133, 122}));
  EXPECT_EQ(pads.slot_of_pad(again), 0);
  EXPECT_EQ(pads.slot_of_keyboard(), 1) << "the keyboard keeps its slot throughout";

  // Its own restart button works as before.
  SDL_JoystickSetVirtualButton(handle(again), SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 1);
  EXPECT_EQ(level.frame(), RoomRequest::Type::restart);
  EXPECT_EQ(level.player(), (Point{100, 100}));
}

// The keyboard, first to connect when no gamepad is there, steers from slot 0; a gamepad that
// comes takes the next slot and, not being the steering pad, moves nothing and restarts nothing.
// When it goes and comes back the keyboard stays where it is and goes on steering.
TEST_F(VirtualPads, TheKeyboardKeepsItsSlotAndSteersWhileAGamepadComesAndGoes) {
  SdlPads pads;
  PadsInALevel level(pads);
  ASSERT_EQ(pads.slot_of_keyboard(), 0);
  SDL_Event right{};
  right.type = SDL_KEYDOWN;
  right.key.keysym.scancode = SDL_SCANCODE_RIGHT;
  ASSERT_EQ(SDL_PushEvent(&right), 1);
  EXPECT_EQ(level.frames(1), (Point{103, 100})) << "a held key starts gently";
  EXPECT_EQ(level.frames(6), (Point{147, 100})) << "and is at full speed from its seventh frame";

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const SDL_JoystickID gamepad = plug();
    SDL_JoystickSetVirtualAxis(handle(gamepad), SDL_CONTROLLER_AXIS_LEFTX, -32768);
    SDL_JoystickSetVirtualAxis(handle(gamepad), SDL_CONTROLLER_AXIS_LEFTY, 32767);
    SDL_JoystickSetVirtualButton(handle(gamepad), SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 1);
    const Point before = level.player();
    EXPECT_EQ(level.frames(2), (Point{before.x + 22, 100}));
    EXPECT_EQ(pads.slot_of_pad(gamepad), 1);
    EXPECT_EQ(pads.slot_of_keyboard(), 0);
    EXPECT_NEAR(pads.pad(1).lh, -1.0, 1e-4) << "the gamepad is read, in its own slot";
    unplug(gamepad);
    EXPECT_EQ(level.frames(1), (Point{before.x + 33, 100}));
    EXPECT_EQ(pads.slot_of_keyboard(), 0);
    EXPECT_EQ(pads.pad(1).lh, 0.0);
  }
}

// The keyboard through the game: a held key eases the avatar up to full speed, Shift slows it to a
// walk and letting go eases it on again, letting go of the key stops it at once, and a diagonal
// eases at no more than a straight move's pace.
TEST_F(VirtualPads, AHeldKeyEasesTheAvatarUpToFullSpeedAndShiftWalks) {
  SdlPads pads;
  PadsInALevel level(pads);
  ASSERT_EQ(pads.slot_of_keyboard(), 0);
  const auto key = [](SDL_Scancode code, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.scancode = code;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  };
  std::vector<Point> moves;
  const auto frames = [&](int count) {
    for (int i = 0; i < count; ++i) {
      const Point before = level.player();
      const Point after = level.frames(1);
      moves.push_back({after.x - before.x, after.y - before.y});
    }
  };
  key(SDL_SCANCODE_RIGHT, true);
  frames(8);
  key(SDL_SCANCODE_LSHIFT, true);
  frames(2);
  key(SDL_SCANCODE_LSHIFT, false);
  frames(1);
  key(SDL_SCANCODE_RIGHT, false);
  frames(1);
  key(SDL_SCANCODE_S, true);
  key(SDL_SCANCODE_D, true);
  frames(8);
  const std::vector<Point> expected = {
      {3, 0}, {3, 0}, {6, 0}, {6, 0}, {9, 0}, {9, 0}, {11, 0}, {11, 0},  // right, held
      {3, 0}, {3, 0},                                                    // with Shift
      {6, 0},                                                            // Shift let go
      {0, 0},                                                            // right let go
      {2, 2}, {2, 2}, {4, 4}, {4, 4}, {6, 6}, {6, 6}, {7, 7},  {7, 7},   // down and right
  };
  EXPECT_EQ(moves, expected);
}

// A pad SDL knows no mapping for is no gamepad, until the player gives one in
// SDL_GAMECONTROLLERCONFIG: then its buttons and axes are read through that mapping.
TEST(GameControllerConfigTest, AMappingFromTheEnvironmentIsHonoured) {
  const auto attach = [] { return SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 4, 0); };
  std::string guid(32, '0');
  {
    const SdlSession controllers(SDL_INIT_GAMECONTROLLER);
    const int index = attach();
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid.data(), 33);
    SdlPads pads(SdlPads::Keyboard::without);
    EXPECT_EQ(pads.slot_of_pad(SDL_JoystickGetDeviceInstanceID(index)), std::nullopt)
        << "unmapped, it is not a gamepad";
    SDL_JoystickDetachVirtual(index);
  }
  // Mapping databases leave out the checksum in characters 4 to 7; SDL matches without it.
  guid.replace(4, 4, "0000");
  // Button 3 is the face button, button 1 the shoulder; the axes are crossed.
  const std::string mapping =
      guid + ",Nearsight test pad,a:b3,rightshoulder:b1,leftx:a1,lefty:a0,platform:Linux,";
  setenv("SDL_GAMECONTROLLERCONFIG", mapping.c_str(), 1);
  // SDL reads the variable when it starts its joysticks.
  const SdlSession controllers(SDL_INIT_GAMECONTROLLER);
  const int index = attach();
  SDL_Joystick* stick = SDL_JoystickOpen(index);
  ASSERT_NE(stick, nullptr) << SDL_GetError();
  struct Detach {
    SDL_Joystick* stick;
    int index;
    ~Detach() {
      SDL_JoystickClose(stick);
      SDL_JoystickDetachVirtual(index);
      unsetenv("SDL_GAMECONTROLLERCONFIG");
    }
  } detach{stick, index};

  SdlPads pads(SdlPads::Keyboard::without);
  ASSERT_EQ(pads.slot_of_pad(SDL_JoystickInstanceID(stick)), 0);
  SDL_JoystickSetVirtualAxis(stick, 1, 32767);
  SDL_JoystickSetVirtualButton(stick, 3, 1);
  SDL_JoystickSetVirtualButton(stick, 0, 1);  // no role in the mapping
  SDL_Event event;
  SDL_PumpEvents();
  while (SDL_PollEvent(&event)) pads.handle(event);
  pads.latch();
  EXPECT_EQ(pads.pad(0).lh, 1.0);
  EXPECT_EQ(pads.pad(0).ly, 0.0);
  EXPECT_TRUE(pads.pad(0).a_pressed);
  EXPECT_FALSE(pads.pad(0).rb_pressed);
}

TEST(KeyboardPadTest, KeysActAsStickAndButtons) {
  SdlPads pads;
  ASSERT_EQ(pads.slot_of_keyboard(), 0);
  const auto key = [&](SDL_Scancode code, bool down, bool repeat = false) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.scancode = code;
    event.key.repeat = repeat ? 1 : 0;
    pads.handle(event);
  };
  key(SDL_SCANCODE_RIGHT, true);
  key(SDL_SCANCODE_W, true);
  key(SDL_SCANCODE_RETURN, true);
  key(SDL_SCANCODE_RETURN, false);
  pads.latch();
  // The first frame of a diagonal: right and up, eased and no longer than a straight move.
  EXPECT_EQ(pads.pad(0).lh, 0.18);
  EXPECT_EQ(pads.pad(0).ly, -0.18);
  EXPECT_TRUE(pads.pad(0).a_pressed);

  key(SDL_SCANCODE_A, true);             // opposite of right: they cancel
  key(SDL_SCANCODE_RETURN, true, true);  // a key's repeat is no new press
  key(SDL_SCANCODE_R, true);
  pads.latch();
  EXPECT_EQ(pads.pad(0).lh, 0.0);
  EXPECT_EQ(pads.pad(0).ly, -0.27) << "up goes on easing";
  EXPECT_FALSE(pads.pad(0).a_pressed);
  EXPECT_TRUE(pads.pad(0).rb_pressed);

  key(SDL_SCANCODE_RIGHT, false);
  key(SDL_SCANCODE_W, false);
  pads.latch();
  EXPECT_EQ(pads.pad(0).lh, -0.54) << "a turn from up to left keeps the pace";
  EXPECT_EQ(pads.pad(0).ly, 0.0);
  EXPECT_FALSE(pads.pad(0).rb_pressed);
}

// Real time in, whole frames out: 1/60 s each, nothing lost to rounding, and after a stall a few
// frames caught up with the rest dropped.
TEST(FixedStepTest, PaysOutWholeFramesAndDropsALongBacklog) {
  using std::chrono::milliseconds;
  using std::chrono::nanoseconds;
  FixedStep step;
  int frames = 0;
  for (int i = 0; i < 600; ++i) frames += step.advance(milliseconds(10));  // six seconds
  EXPECT_EQ(frames, 360);
  EXPECT_EQ(step.advance(nanoseconds(0)), 0);
  EXPECT_EQ(step.until_next(), nanoseconds(16'666'667));

  EXPECT_EQ(step.advance(milliseconds(2000)), 4) << "four frames at most after a stall";
  EXPECT_EQ(step.advance(nanoseconds(0)), 0) << "the backlog is dropped, not paid later";
  EXPECT_EQ(step.advance(milliseconds(-5)), 0);
  EXPECT_EQ(step.advance(nanoseconds(16'666'667)), 1);
}

// Presents on a vsynced 60 Hz display come back a little early or late; each still runs exactly
// one frame, where counting the jitter as it is would run none in one refresh and two in the
// next. A missed refresh, or a faster display, is still counted in real time.
TEST(FixedStepTest, VsyncedPresentsNearOneFrameRunOneFrameEach) {
  using std::chrono::microseconds;
  const std::vector<microseconds> presents = {microseconds(16'500), microseconds(16'900),
                                              microseconds(16'400), microseconds(16'950)};
  const auto frames_per_present = [&](FixedStep::Vsync vsync) {
    FixedStep step(vsync);
    std::vector<int> frames;
    for (const microseconds elapsed : presents) frames.push_back(step.advance(elapsed));
    return frames;
  };
  EXPECT_EQ(frames_per_present(FixedStep::Vsync::on), (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(frames_per_present(FixedStep::Vsync::off), (std::vector<int>{0, 2, 0, 2}));

  FixedStep step(FixedStep::Vsync::on);
  EXPECT_EQ(step.advance(microseconds(33'333)), 1) << "a missed refresh: two frames owed";
  EXPECT_EQ(step.advance(microseconds(1)), 1);
  int frames = 0;
  for (int i = 0; i < 120; ++i) frames += step.advance(microseconds(8'333));  // 120 Hz, 1 s
  EXPECT_NEAR(frames, 60, 1);
}

// Clocks the test moves by hand: the calendar as a person or a time server might set it, and the
// machine's steady count of time gone by.
struct FakeCalendar {
  using time_point = std::chrono::system_clock::time_point;
  static inline time_point reading{};
  static time_point now() { return reading; }
};
struct FakeSteady {
  using time_point = std::chrono::steady_clock::time_point;
  static inline time_point reading{};
  static time_point now() { return reading; }
};

// The run timer reads this clock: it starts at the calendar's time, and then follows only the
// time that has really gone by, whatever is done to the calendar meanwhile.
TEST(WallClockTest, SettingTheCalendarDuringARunDoesNotChangeItsTime) {
  using namespace std::chrono;
  FakeCalendar::reading = sys_days{2030y / January / 1} + 12h + microseconds(250);
  FakeSteady::reading = FakeSteady::time_point{} + hours(100);
  const BasicWallClock<FakeCalendar, FakeSteady> clock;
  const DateTime start = clock.now();
  EXPECT_EQ(start, sys_days{2030y / January / 1} + 12h + microseconds(250));

  FakeSteady::reading += seconds(90);
  FakeCalendar::reading -= hours(1);  // set back an hour
  EXPECT_EQ(clock.now() - start, seconds(90));
  FakeSteady::reading += milliseconds(1500);
  FakeCalendar::reading += days(3);  // and forward three days
  EXPECT_EQ(clock.now() - start, milliseconds(91'500));
}

}  // namespace
}  // namespace nearsight
