#pragma once
// What a menu takes from the player: SDL's events turned into moves, choices and the way back,
// the same from the keyboard (arrows and the keys bound to moving, Enter, Escape), any pad (the
// D-pad or the left stick, the south button to choose, the east button to go back) and the mouse
// (pointing and clicking, the right button to go back); and, while a menu waits for a key or a
// button to bind, the key or button itself.

#include <SDL.h>

#include <array>
#include <optional>

#include "adapters/sdl/bindings.hpp"

namespace nearsight {

struct MenuInput {
  enum class Kind {
    up,
    down,
    left,
    right,
    choose,
    back,
    close,  // the pause key or button: the whole menu goes
    point,  // the mouse moved over (x, y)
    click,  // the left mouse button went down at (x, y)
    key,    // a key for a menu that waits for one
    button  // a pad button for a menu that waits for one
  };
  Kind kind = Kind::choose;
  float x = 0;  // room pixels
  float y = 0;
  SDL_Scancode key = SDL_SCANCODE_UNKNOWN;
  SDL_GameControllerButton button = SDL_CONTROLLER_BUTTON_INVALID;
};

// Turns events into menu input. The left stick counts as a press when it goes past half way and
// again only once it has come back near the middle.
class MenuInputReader {
 public:
  enum class Wanted { moves, key, button };
  // The menu input the event makes, if any; `wanted` says whether a menu waits for a key or a
  // button to bind, which then comes as it is (Escape still goes back).
  std::optional<MenuInput> read(const SDL_Event& event, const KeyBindings& keys,
                                const PadBindings& buttons, Wanted wanted);

 private:
  // Where the left stick was on each axis: -1, 0 or 1.
  std::array<int, 2> zone_{};
};

}  // namespace nearsight
