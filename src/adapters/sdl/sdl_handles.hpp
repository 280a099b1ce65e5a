#pragma once
// Owning handles for SDL's objects, so that a start-up error thrown halfway frees what was made.

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <SDL_mixer.h>  // the browser's sounds; the desktop mixes its own
#endif
#include <SDL_ttf.h>

#include <memory>

namespace nearsight {

struct SdlDeleter {
  void operator()(SDL_Window* p) const { SDL_DestroyWindow(p); }
  void operator()(SDL_Renderer* p) const { SDL_DestroyRenderer(p); }
  void operator()(SDL_Texture* p) const { SDL_DestroyTexture(p); }
  void operator()(SDL_Surface* p) const { SDL_FreeSurface(p); }
  void operator()(TTF_Font* p) const { TTF_CloseFont(p); }
#ifdef __EMSCRIPTEN__
  void operator()(Mix_Chunk* p) const { Mix_FreeChunk(p); }
#endif
  void operator()(SDL_GameController* p) const { SDL_GameControllerClose(p); }
};

template <class T>
using SdlPtr = std::unique_ptr<T, SdlDeleter>;

}  // namespace nearsight
