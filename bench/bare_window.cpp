// A bare SDL program for the start's benchmark (startup_bench): it opens the window the game opens,
// with the renderer and scaling the game asks for, clears it, presents once and says so on file
// descriptor 3; with `--sprite`, it also makes one picture the size of the boot screen's (640 x
// 400) and draws it stretched over the room before the present, as the game's first frame draws
// its boot screen (a renderer's first textured draw has a cost of its own: Mesa compiles its
// shaders then). It is linked with SDL alone, as any bare program would be, so that what the game
// costs more is what the game's own start costs, its libraries included.

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

// The game's window on this desktop: a tenth of each side left free, 16:9, its width a multiple
// of 16 (the game's rule, src/adapters/sdl/window.cpp).
SDL_Rect window_for_desktop() {
  SDL_Rect desktop{0, 0, 1280, 720};
  SDL_GetDisplayUsableBounds(0, &desktop);
  int width = std::min(desktop.w * 9 / 10, desktop.h * 9 / 10 * 16 / 9) / 16 * 16;
  width = std::max(width, 640);
  return {0, 0, width, width / 16 * 9};
}

}  // namespace

int main(int argc, char** argv) {
  const bool sprite = argc == 2 && std::strcmp(argv[1], "--sprite") == 0;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 2;
  const SDL_Rect size = window_for_desktop();
  SDL_Window* window = SDL_CreateWindow("Nearsight", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        size.w, size.h, SDL_WINDOW_RESIZABLE);
  if (window == nullptr) return 2;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  SDL_Renderer* renderer =
      SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer == nullptr) return 2;
  SDL_RenderSetLogicalSize(renderer, 1280, 800);
  SDL_SetRenderDrawColor(renderer, 66, 66, 84, 255);
  SDL_RenderClear(renderer);
  if (sprite) {
    SDL_Surface* picture =
        SDL_CreateRGBSurfaceWithFormat(0, 640, 400, 32, SDL_PIXELFORMAT_ARGB8888);
    if (picture == nullptr) return 2;
    SDL_FillRect(picture, nullptr, SDL_MapRGBA(picture->format, 200, 200, 220, 255));
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, picture);
    SDL_FreeSurface(picture);
    if (texture == nullptr) return 2;
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
  }
  SDL_RenderPresent(renderer);
  const char presented = 'p';
  if (write(3, &presented, 1) != 1) return 2;
  return 0;
}
