/*
 * Tells from a window event whether the window can now be seen, with nullopt for events that do
 * not say, and asks to quit through SDL's own event queue.
 */
#include "adapters/sdl/events.hpp"

namespace nearsight {

std::optional<bool> window_seen(const SDL_Event& event) {
  if (event.type != SDL_WINDOWEVENT) return std::nullopt;
  switch (event.window.event) {
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN: return false;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED: return true;
    default: return std::nullopt;
  }
}

void push_quit_event() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  SDL_PushEvent(&event);
}

}  // namespace nearsight
