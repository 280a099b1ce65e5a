// Nearsight: the core on the SDL platform, stepped at a fixed 60 Hz.

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <iostream>

#include "flow/game.hpp"
#include "level/assets.hpp"
#include "level/level_loader.hpp"
#include "objects/registry.hpp"
#include "platform/sdl/fixed_step.hpp"
#include "platform/sdl/platform_error.hpp"
#include "platform/sdl/sdl_audio.hpp"
#include "platform/sdl/sdl_canvas.hpp"
#include "platform/sdl/sdl_pads.hpp"
#include "platform/sdl/sdl_session.hpp"
#include "platform/sdl/sprite_textures.hpp"
#include "platform/sdl/text_textures.hpp"
#include "platform/sdl/wall_clock.hpp"
#include "platform/sdl/window.hpp"

namespace nearsight {
namespace {

int run() {
  const auto assets = assets_dir();
  const RoomSequence rooms = load_levels(assets / "levels", game_objects());
  const SpriteCatalog sprites = load_sprites(assets / "sprites", game_objects());

  const SdlSession session(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
  SdlWindow window("Nearsight", rooms.front().width, rooms.front().height);
  const SpriteTextures sprite_textures(window.renderer(), sprites, assets / "sprites");
  TextTextures text_textures(window.renderer());
  SdlCanvas canvas(window.renderer(), sprite_textures, text_textures);
  SdlPads pads;
  SdlAudio audio(assets / "sounds", std::cerr);
  WallClock clock;

  Game game(rooms, sprites, Platform{pads, audio, clock, canvas});
  game.start();

  using Steady = std::chrono::steady_clock;
  FixedStep step(window.vsync() ? FixedStep::Vsync::on : FixedStep::Vsync::off);
  auto last = Steady::now();
  for (;;) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      switch (window.handle(event)) {
        case SdlWindow::EventUse::quit: return 0;
        case SdlWindow::EventUse::used: break;
        case SdlWindow::EventUse::pass_on: pads.handle(event); break;
      }
    }
    const auto now = Steady::now();
    const int due = step.advance(now - last);
    last = now;
    if (due == 0) {
      // Early for the next frame: a display faster than 60 Hz, or no vsync at all. Sleeping
      // keeps the loop off the processor; a millisecond late is made up by the count.
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(step.until_next());
      SDL_Delay(static_cast<Uint32>(std::max<std::int64_t>(1, wait.count())));
      continue;
    }
    // Only the last of the frames due is shown; the ones before it run all their steps, but what
    // they draw would be covered before anyone saw it.
    for (int i = 0; i < due; ++i) {
      pads.latch();
      window.set_room_size(game.room().width(), game.room().height());
      text_textures.set_scale(window.scale());
      canvas.begin_frame(i + 1 == due ? SdlCanvas::Shown::yes : SdlCanvas::Shown::no);
      game.frame();
      canvas.end_frame();
    }
    window.present();
  }
}

}  // namespace
}  // namespace nearsight

int main() {
  try {
    return nearsight::run();
  } catch (const nearsight::LevelError& error) {
    std::cerr << "nearsight: " << error.what() << '\n';
    return 2;
  } catch (const nearsight::PlatformError& error) {
    std::cerr << "nearsight: " << error.what() << '\n';
    return 2;
  } catch (const std::exception& error) {
    std::cerr << "nearsight: " << error.what() << '\n';
    return 1;
  }
}
