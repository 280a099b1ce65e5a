// A library preloaded into the game (LD_PRELOAD) by the start's benchmark (startup_bench): after
// the game's first SDL_RenderPresent has returned, it writes one byte on file descriptor 3, the
// benchmark's pipe, and the game goes on as ever until the benchmark ends it. So the game timed
// is the installed program itself, loaded as a player's start loads it.

#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>

namespace {
std::atomic<bool> said{false};
}

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
  using Present = void (*)(SDL_Renderer*);
  static const auto present = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
  present(renderer);
  if (!said.exchange(true)) {
    const char presented = 'p';
    const ssize_t written = write(3, &presented, 1);
    static_cast<void>(written);
  }
}
