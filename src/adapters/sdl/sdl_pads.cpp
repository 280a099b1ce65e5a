#include "adapters/sdl/sdl_pads.hpp"

#include <algorithm>

namespace nearsight {

namespace {

double stick(Sint16 value) { return std::clamp(value / 32767.0, -1.0, 1.0); }

// Whether SDL's list holds the device with that instance id now.
bool listed(SDL_JoystickID id) {
  const int count = SDL_NumJoysticks();
  for (int index = 0; index < count; ++index) {
    if (SDL_JoystickGetDeviceInstanceID(index) == id) return true;
  }
  return false;
}

}  // namespace

SdlPads::SdlPads(Keyboard keyboard) {
  follow_device_list();
  if (keyboard == Keyboard::with) {
    devices_.push_back({nullptr, kKeyboardId});
    give_slot(devices_.back());
  }
}

SdlPads::Device* SdlPads::find(SDL_JoystickID id) {
  const auto found =
      std::find_if(devices_.begin(), devices_.end(), [id](const Device& d) { return d.id == id; });
  return found == devices_.end() ? nullptr : &*found;
}

void SdlPads::give_slot(Device& device) {
  std::array<bool, kPadCount> taken{};
  for (const Device& d : devices_) {
    if (d.slot >= 0) taken[static_cast<std::size_t>(d.slot)] = true;
  }
  const auto free = std::find(taken.begin(), taken.end(), false);
  device.slot = free == taken.end() ? -1 : static_cast<int>(free - taken.begin());
}

void SdlPads::follow_device_list() {
  // A pad gone takes its slot and its unlatched presses with it.
  const auto gone = std::remove_if(devices_.begin(), devices_.end(), [](const Device& device) {
    return device.controller && !listed(device.id);
  });
  const bool freed = gone != devices_.end();
  devices_.erase(gone, devices_.end());
  // The waiting came first, so they go first into the slots freed.
  if (freed) {
    for (Device& device : devices_) {
      if (device.slot < 0) give_slot(device);
    }
  }
  const int count = SDL_NumJoysticks();
  for (int index = 0; index < count; ++index) {
    // Asked only of the devices not held yet: SDL looks the answer up in its mapping table.
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    if (id < 0 || find(id) != nullptr || !SDL_IsGameController(index)) continue;
    SdlPtr<SDL_GameController> controller(SDL_GameControllerOpen(index));
    if (!controller) continue;
    devices_.push_back({std::move(controller), id});
    give_slot(devices_.back());
  }
}

void SdlPads::key(const SDL_KeyboardEvent& event) {
  const bool pressed = event.type == SDL_KEYDOWN;
  const SDL_Scancode code = event.keysym.scancode;
  const auto hold = [&](Held what, std::size_t which) { held_[what][which] = pressed; };
  switch (code) {
    case SDL_SCANCODE_LEFT: hold(left, 0); return;
    case SDL_SCANCODE_A: hold(left, 1); return;
    case SDL_SCANCODE_RIGHT: hold(right, 0); return;
    case SDL_SCANCODE_D: hold(right, 1); return;
    case SDL_SCANCODE_UP: hold(up, 0); return;
    case SDL_SCANCODE_W: hold(up, 1); return;
    case SDL_SCANCODE_DOWN: hold(down, 0); return;
    case SDL_SCANCODE_S: hold(down, 1); return;
    case SDL_SCANCODE_LSHIFT: hold(walk, 0); return;
    case SDL_SCANCODE_RSHIFT: hold(walk, 1); return;
    default: break;
  }
  if (!pressed || event.repeat != 0) return;
  Device* keyboard = find(kKeyboardId);
  if (keyboard == nullptr) return;
  if (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER || code == SDL_SCANCODE_SPACE) {
    keyboard->a_went_down = true;
  } else if (code == SDL_SCANCODE_R) {
    keyboard->rb_went_down = true;
  }
}

void SdlPads::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED: follow_device_list(); break;
    case SDL_CONTROLLERBUTTONDOWN:
      if (Device* device = find(event.cbutton.which); device != nullptr) {
        if (event.cbutton.button == SDL_CONTROLLER_BUTTON_A) device->a_went_down = true;
        if (event.cbutton.button == SDL_CONTROLLER_BUTTON_RIGHTSHOULDER) {
          device->rb_went_down = true;
        }
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: key(event.key); break;
    default: break;
  }
}

KeyboardKeys SdlPads::keyboard_keys() const {
  const auto held = [this](Held what) { return held_[what][0] || held_[what][1]; };
  return {held(left), held(right), held(up), held(down), held(walk)};
}

void SdlPads::latch() {
  keyboard_stick_ = ease_keyboard(keyboard_keys(), keyboard_stick_);
  latched_.fill({});
  for (Device& device : devices_) {
    if (device.slot < 0) continue;
    PadState state;
    if (device.controller) {
      state.lh =
          stick(SDL_GameControllerGetAxis(device.controller.get(), SDL_CONTROLLER_AXIS_LEFTX));
      state.ly =
          stick(SDL_GameControllerGetAxis(device.controller.get(), SDL_CONTROLLER_AXIS_LEFTY));
    } else {
      state.lh = keyboard_stick_.lh;
      state.ly = keyboard_stick_.ly;
    }
    state.a_pressed = device.a_went_down;
    state.rb_pressed = device.rb_went_down;
    latched_[static_cast<std::size_t>(device.slot)] = {true, state};
  }
  // Edges seen before a device had a slot are not kept for later either.
  drop_presses();
}

void SdlPads::drop_presses() {
  for (Device& device : devices_) device.a_went_down = device.rb_went_down = false;
}

std::optional<int> SdlPads::slot_of_pad(SDL_JoystickID id) const {
  for (const Device& device : devices_) {
    if (device.controller && device.id == id && device.slot >= 0) return device.slot;
  }
  return std::nullopt;
}

std::optional<int> SdlPads::slot_of_keyboard() const {
  for (const Device& device : devices_) {
    if (!device.controller && device.slot >= 0) return device.slot;
  }
  return std::nullopt;
}

}  // namespace nearsight
