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
  // What the game itself needs: video and the game controllers.
  [[nodiscard]] static SdlSession for_the_game() {
    return SdlSession(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
  }
  ~SdlSession();
  SdlSession(const SdlSession&) = delete;
  SdlSession& operator=(const SdlSession&) = delete;

 private:
  Uint32 subsystems_;
};

// Sprites and texts are scaled from room pixels to the window, and the boot image to twice its
// size: smooth scaling keeps the round shapes and the glyphs readable at any size. The window and
// the runner's screenshots both ask for it before they make their textures, so that a screenshot
// is the picture the game shows.
inline void scale_smoothly() { SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear"); }

}  // namespace nearsight
