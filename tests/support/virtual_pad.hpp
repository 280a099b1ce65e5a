#pragma once
// A virtual gamepad of SDL's GameController path (SDL_JoystickAttachVirtualEx), plugged in for
// its owner's life: a test's pad goes where a player's does.

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "pad_script/pad_script.hpp"

namespace nearsight::testing {

class VirtualPad {
 public:
  // `vendor` and `product` say which pad SDL takes it for (0: a pad of no known make).
  explicit VirtualPad(Uint16 vendor = 0, Uint16 product = 0) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.vendor_id = vendor;
    desc.product_id = product;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index >= 0) joystick_ = SDL_JoystickOpen(index);
  }
  ~VirtualPad() {
    if (joystick_ == nullptr) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
    SDL_JoystickClose(joystick_);
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
      if (SDL_JoystickGetDeviceInstanceID(index) == id) SDL_JoystickDetachVirtual(index);
    }
  }
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;

  [[nodiscard]] bool attached() const { return joystick_ != nullptr; }

  // A button down or up, seen when SDL next reads its pads (the loop's turn does).
  void hold(SDL_GameControllerButton button, bool down) {
    SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
  }
  // The same, read at once.
  void press(SDL_GameControllerButton button, bool down) {
    hold(button, down);
    SDL_JoystickUpdate();
  }
  // An axis at `value`, -1 to 1.
  void stick(SDL_GameControllerAxis axis, double value) {
    SDL_JoystickSetVirtualAxis(joystick_, axis, static_cast<Sint16>(value * 32767));
  }
  // The stick where `state` holds it, and the buttons it says went down pressed; the ones
  // pressed before let go first.
  void set(const PadState& state) {
    const auto axis = [](double value) {
      return static_cast<Sint16>(std::lround(std::clamp(value, -1.0, 1.0) * 32767));
    };
    SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, axis(state.lh));
    SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTY, axis(state.ly));
    hold(SDL_CONTROLLER_BUTTON_A, false);
    hold(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false);
    SDL_JoystickUpdate();
    if (state.a_pressed) hold(SDL_CONTROLLER_BUTTON_A, true);
    if (state.rb_pressed) hold(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
    SDL_JoystickUpdate();
  }

 private:
  SDL_Joystick* joystick_ = nullptr;
};

}  // namespace nearsight::testing
