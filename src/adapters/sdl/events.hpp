#pragma once
// SDL's event queue as the game's loop takes it, a turn at a time, and what a window event says
// of whether the player can see the game.

#include <SDL.h>

#include <optional>

namespace nearsight {

// Minimised or hidden: false; restored, maximised, shown or exposed: true. Every other event
// says nothing. Desktops send these in different combinations, so the last one counts.
[[nodiscard]] std::optional<bool> window_seen(const SDL_Event& event);

// Puts a quit in the event queue, as closing the window does; from any thread, also while the
// loop waits in SDL for an event.
void push_quit_event();

// Takes the events that have come, each to `use` in order, until `use` returns false (the player
// quits): then returns false. With `wait` it first sleeps in SDL until an event comes.
template <class Use>
bool take_sdl_events(bool wait, Use&& use) {
  // A wait that fails would otherwise be tried again at once, round and round.
  constexpr Uint32 kNapWhenWaitFails = 10;
  SDL_Event event;
  int have = wait ? SDL_WaitEvent(&event) : SDL_PollEvent(&event);
  if (have == 0 && wait) SDL_Delay(kNapWhenWaitFails);
  for (; have != 0; have = SDL_PollEvent(&event)) {
    if (!use(static_cast<const SDL_Event&>(event))) return false;
  }
  return true;
}

}  // namespace nearsight
