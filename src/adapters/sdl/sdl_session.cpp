/*
 * Starts the SDL subsystems asked for and then SDL_ttf, and stops them in reverse order when the
 * session ends.
 */
#include "adapters/sdl/sdl_session.hpp"

#include <SDL_ttf.h>

#include <string>

#include "adapters/sdl/platform_error.hpp"

namespace nearsight {

SdlSession::SdlSession(Uint32 subsystems) : subsystems_(subsystems) {
  if (SDL_InitSubSystem(subsystems) != 0) {
    const std::string why = SDL_GetError();
    if ((subsystems & SDL_INIT_VIDEO) != 0) {
      throw PlatformError("no display: SDL could not start video (" + why +
                          "); run the game in a desktop session, or under xvfb-run");
    }
    throw PlatformError("SDL could not start (" + why + ")");
  }
  if (TTF_Init() != 0) {
    // Copied before the quit below, which could replace SDL's message.
    const std::string why = TTF_GetError();
    // A constructor that throws gets no destructor call, so the subsystems are given back here.
    SDL_QuitSubSystem(subsystems);
    throw PlatformError("SDL2_ttf could not start (" + why + "); install libsdl2-ttf-2.0-0");
  }
}

SdlSession::~SdlSession() {
  TTF_Quit();
  SDL_QuitSubSystem(subsystems_);
}

}  // namespace nearsight
