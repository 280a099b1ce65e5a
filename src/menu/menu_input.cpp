/*
 * Turns one SDL event into at most one menu input. While the menu wants moves, key presses and pad
 * buttons are looked up first among fixed ones and then among the player's bindings, so the
 * arrows, Enter and Escape work whatever is bound. While it waits for something to bind, the raw
 * key or button goes through instead. The one thing kept between events is the stick's zone on
 * each axis, which makes a held stick count once.
 */
#include "menu/menu_input.hpp"

namespace nearsight {

namespace {

// The gap between the two thresholds stops a stick that trembles around half way from counting
// twice: after a press at 17000, a dip to 12000 and a return to 17000 give nothing, because the
// zone is cleared only strictly inside 9830 either side of the middle.
constexpr Sint16 kStickPress = 16384;   // half way
constexpr Sint16 kStickRelease = 9830;  // three tenths: back near the middle

MenuInput of(MenuInput::Kind kind) {
  MenuInput input;
  input.kind = kind;
  return input;
}

std::optional<MenuInput> from_key(SDL_Scancode code, const KeyBindings& keys) {
  using Kind = MenuInput::Kind;
  switch (code) {
    case SDL_SCANCODE_UP: return of(Kind::up);
    case SDL_SCANCODE_DOWN: return of(Kind::down);
    case SDL_SCANCODE_LEFT: return of(Kind::left);
    case SDL_SCANCODE_RIGHT: return of(Kind::right);
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return of(Kind::choose);
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_BACKSPACE: return of(Kind::back);
    default: break;
  }
  // Keys in the switch above do not reach the bindings: if pause is bound to Escape, Escape still
  // goes back one page here and does not close the menu.
  const auto place = keys.find(code);
  if (!place) return std::nullopt;
  switch (place->action) {
    case KeyAction::up: return of(Kind::up);
    case KeyAction::down: return of(Kind::down);
    case KeyAction::left: return of(Kind::left);
    case KeyAction::right: return of(Kind::right);
    case KeyAction::start: return of(Kind::choose);
    case KeyAction::pause: return of(Kind::close);
    case KeyAction::walk:
    case KeyAction::restart:
    case KeyAction::practice:
    case KeyAction::splits: break;
  }
  return std::nullopt;
}

std::optional<MenuInput> from_button(SDL_GameControllerButton button, const PadBindings& buttons) {
  using Kind = MenuInput::Kind;
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return of(Kind::up);
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return of(Kind::down);
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return of(Kind::left);
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return of(Kind::right);
    case SDL_CONTROLLER_BUTTON_A: return of(Kind::choose);
    case SDL_CONTROLLER_BUTTON_B: return of(Kind::back);
    default: break;
  }
  // Tested before the start action, so a pad whose start action sits on the Start button still
  // closes the menu with it.
  if (button == buttons.of(PadAction::pause) || button == SDL_CONTROLLER_BUTTON_START) {
    return of(Kind::close);
  }
  if (button == buttons.of(PadAction::start)) return of(Kind::choose);
  return std::nullopt;
}

}  // namespace

std::optional<MenuInput> MenuInputReader::read(const SDL_Event& event, const KeyBindings& keys,
                                               const PadBindings& buttons, Wanted wanted) {
  using Kind = MenuInput::Kind;
  switch (event.type) {
    case SDL_KEYDOWN: {
      const SDL_Scancode code = event.key.keysym.scancode;
      if (wanted != Wanted::moves) {
        // Escape is taken out before anything can be captured, so a wait can always be left and
        // Escape cannot arrive as a key to bind. Repeats are dropped next, or an Enter still held
        // from choosing the row would be bound at once.
        if (code == SDL_SCANCODE_ESCAPE) return of(Kind::back);
        if (wanted == Wanted::button || event.key.repeat != 0) return std::nullopt;
        MenuInput input = of(Kind::key);
        input.key = code;
        return input;
      }
      return from_key(code, keys);
    }
    case SDL_CONTROLLERBUTTONDOWN: {
      const auto button = static_cast<SDL_GameControllerButton>(event.cbutton.button);
      if (wanted == Wanted::button) {
        MenuInput input = of(Kind::button);
        input.button = button;
        return input;
      }
      if (wanted == Wanted::key) return std::nullopt;
      return from_button(button, buttons);
    }
    case SDL_CONTROLLERAXISMOTION: {
      const bool across = event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX;
      if (!across && event.caxis.axis != SDL_CONTROLLER_AXIS_LEFTY) return std::nullopt;
      int& zone = zone_[across ? 0 : 1];
      const Sint16 value = event.caxis.value;
      // Between the thresholds the old zone stands. A jump from 20000 straight to -20000 goes from
      // 1 to -1 and counts as a new press without passing the middle.
      const int now = value >= kStickPress ? 1 : value <= -kStickPress ? -1 : zone;
      if (value < kStickRelease && value > -kStickRelease) {
        zone = 0;
        return std::nullopt;
      }
      if (now == zone) return std::nullopt;
      // Stored before the test of what is wanted, so that a push made during a wait is used up and
      // does not turn into a move when the wait ends.
      zone = now;
      if (wanted != Wanted::moves) return std::nullopt;
      if (across) return of(now > 0 ? Kind::right : Kind::left);
      return of(now > 0 ? Kind::down : Kind::up);
    }
    case SDL_MOUSEMOTION: {
      if (wanted != Wanted::moves) return std::nullopt;
      MenuInput input = of(Kind::point);
      input.x = static_cast<float>(event.motion.x);
      input.y = static_cast<float>(event.motion.y);
      return input;
    }
    case SDL_MOUSEBUTTONDOWN: {
      // Comes before the test of what is wanted, so the right button cancels a wait just as Escape
      // does.
      if (event.button.button == SDL_BUTTON_RIGHT) return of(Kind::back);
      if (event.button.button != SDL_BUTTON_LEFT || wanted != Wanted::moves) return std::nullopt;
      MenuInput input = of(Kind::click);
      input.x = static_cast<float>(event.button.x);
      input.y = static_cast<float>(event.button.y);
      return input;
    }
    default: break;
  }
  return std::nullopt;
}

}  // namespace nearsight
