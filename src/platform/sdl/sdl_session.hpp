#pragma once
// SDL and its image and font libraries, started for as long as the session lives. Sessions nest:
// SDL and SDL_ttf count their starts, so a screenshot can open one inside a running game.

#include <SDL.h>

namespace nearsight {

class SdlSession {
 public:
  // `subsystems` as for SDL_InitSubSystem; 0 is enough for drawing on a surface.
  // Throws PlatformError, saying what is missing.
  explicit SdlSession(Uint32 subsystems);
  ~SdlSession();
  SdlSession(const SdlSession&) = delete;
  SdlSession& operator=(const SdlSession&) = delete;

 private:
  Uint32 subsystems_;
};

}  // namespace nearsight
