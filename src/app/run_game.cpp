#include "app/run_game.hpp"

#include <SDL.h>

#include <exception>

#include "app/asset_paths.hpp"
#include "app/frame_loop.hpp"
#include "flow/frame_input.hpp"
#include "flow/game.hpp"
#include "level/level_loader.hpp"
#include "level/room_warnings.hpp"
#include "platform/sdl/platform_error.hpp"
#include "platform/sdl/sdl_audio.hpp"
#include "platform/sdl/sdl_canvas.hpp"
#include "platform/sdl/sdl_pads.hpp"
#include "platform/sdl/sdl_session.hpp"
#include "platform/sdl/sprite_textures.hpp"
#include "platform/sdl/text_textures.hpp"
#include "platform/sdl/wall_clock.hpp"
#include "platform/sdl/window.hpp"
#include "registry/registry.hpp"

namespace nearsight {

namespace {

int start_and_loop(std::ostream& log, const GameRunHooks& hooks, const GameSetup& setup) {
  const auto assets = assets_dir();
  const RoomSequence rooms = load_levels(setup.levels.value_or(assets / "levels"), game_objects());
  // Rooms that cannot move a run on still load, as the rules allow; the author hears of them.
  for (const std::string& warning : room_warnings(rooms)) {
    log << "nearsight: warning: " << warning << '\n';
  }
  const SpriteCatalog sprites = load_sprites(assets / "sprites", game_objects());

  const SdlSession session(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
  SdlWindow window("Nearsight", rooms.front().width, rooms.front().height,
                   setup.window_mode.value_or(WindowMode::windowed));
  const SpriteTextures sprite_textures(window.renderer(), sprites, assets / "sprites");
  TextTextures text_textures(window.renderer());
  SdlCanvas canvas(window.renderer(), sprite_textures, text_textures);
  SdlPads pads;
  SdlAudio audio(assets / "sounds", log);
  WallClock clock;

  Game game(rooms, sprites, Platform{audio, canvas}, clock.now());
  game.start();
  FrameInput input;

  FrameLoop loop(window.vsync() ? FixedStep::Vsync::on : FixedStep::Vsync::off);
  const auto use = [&](const SDL_Event& event) {
    switch (window.handle(event)) {
      case SdlWindow::EventUse::quit: return false;
      case SdlWindow::EventUse::used: return true;
      case SdlWindow::EventUse::pass_on: break;
    }
    pads.handle(event);
    audio.handle(event);
    return true;
  };
  std::int64_t presented = 0;
  for (;;) {
    if (!loop.take_events(use)) return 0;
    const FrameLoop::Turn turn = loop.next(FrameLoop::Clock::now());
    if (turn.resumed) pads.drop_presses();
    switch (turn.what) {
      case FrameLoop::Turn::Do::wait_for_events: continue;
      case FrameLoop::Turn::Do::sleep: SDL_Delay(static_cast<Uint32>(turn.nap.count())); continue;
      case FrameLoop::Turn::Do::run: break;
    }
    // Only the last of the frames due is shown; the ones before it run all their steps, but what
    // they draw would be covered before anyone saw it.
    for (int i = 0; i < turn.frames; ++i) {
      pads.latch();
      input.pads = pads.slots();
      input.clock = clock.now();
      window.set_room_size(game.room().width(), game.room().height());
      text_textures.set_scale(window.scale());
      canvas.begin_frame(i + 1 == turn.frames ? SdlCanvas::Shown::yes : SdlCanvas::Shown::no);
      game.step(input);
      canvas.end_frame();
    }
    window.present();
    ++presented;
    if (hooks.after_present && !hooks.after_present(presented)) return 0;
  }
}

}  // namespace

int run_game(std::ostream& log, const GameRunHooks& hooks, const GameSetup& setup) {
  try {
    return start_and_loop(log, hooks, setup);
  } catch (const LevelError& error) {
    log << "nearsight: " << error.what() << '\n';
    return 2;
  } catch (const PlatformError& error) {
    log << "nearsight: " << error.what() << '\n';
    return 2;
  } catch (const std::exception& error) {
    log << "nearsight: " << error.what() << '\n';
    return 1;
  }
}

}  // namespace nearsight
