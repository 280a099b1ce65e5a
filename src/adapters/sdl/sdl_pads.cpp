/*
 * Turns SDL's events and polled axes into one state per pad slot for each frame. Events enter
 * through handle, which either matches devices_ to SDL's list or records what is held and what
 * went down since the last frame. latch then joins those records with the sticks' axes into
 * latched_ and by_keys_, and clears the one-shot records, so a frame's events must be handled
 * before its latch. The keyboard sits in devices_ as an entry without a controller, but its held
 * keys live in the class, apart from the entry.
 */
#include "adapters/sdl/sdl_pads.hpp"

#include <algorithm>

namespace nearsight {

namespace {

// SDL's axes run from -32768 to 32767, so the lowest value would give about -1.00003 without the
// clamp.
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
  // Pads come first: with two connected they take slots 0 and 1, and the keyboard gets 2.
  follow_device_list();
  if (keyboard == Keyboard::with) {
    devices_.push_back({nullptr, kKeyboardId});
    give_slot(devices_.back());
  }
}

// The pointer leads into devices_, so it holds only until an entry is added or erased.
SdlPads::Device* SdlPads::find(SDL_JoystickID id) {
  const auto found =
      std::find_if(devices_.begin(), devices_.end(), [id](const Device& d) { return d.id == id; });
  return found == devices_.end() ? nullptr : &*found;
}

// The device is already in devices_ when this runs, but its slot of -1 keeps it from counting
// itself. With slots 0 and 2 held, the first false is at index 1, so it gets 1; with all taken it
// stays at -1 and waits.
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
    // The keyboard has no controller, so it never counts as gone, though its id is not in SDL's
    // list.
    return device.controller && !listed(device.id);
  });
  // Must be asked before the erase, which invalidates the iterator.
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
    // A negative id means the list has shrunk and the index no longer names a device.
    if (id < 0 || find(id) != nullptr || !SDL_IsGameController(index)) continue;
    SdlPtr<SDL_GameController> controller(SDL_GameControllerOpen(index));
    // A pad that fails to open is not kept, so the next device event tries it again.
    if (!controller) continue;
    devices_.push_back({std::move(controller), id});
    give_slot(devices_.back());
  }
}

void SdlPads::key(const SDL_KeyboardEvent& event) {
  const bool pressed = event.type == SDL_KEYDOWN;
  const std::optional<KeyBindings::Place> place = key_bindings_.find(event.keysym.scancode);
  if (!place) return;
  const auto action = static_cast<std::size_t>(place->action);
  // The action's number indexes arrays that are read back by Held, so the first five values of
  // KeyAction must keep Held's order: left, right, up, down, walk.
  if (action < held_.size()) {
    held_[action][static_cast<std::size_t>(place->which)] = pressed;
    if (pressed) tapped_[action] = true;
    return;
  }
  // The system repeats key-down events while a key is held; without this check, holding the key
  // would count as pressing it again and again.
  if (!pressed || event.repeat != 0) return;
  Device* keyboard = find(kKeyboardId);
  if (keyboard == nullptr) return;
  if (place->action == KeyAction::start) {
    keyboard->a_went_down = true;
  } else if (place->action == KeyAction::restart) {
    keyboard->rb_went_down = true;
  }
}

void SdlPads::button(const SDL_ControllerButtonEvent& event) {
  Device* device = find(event.which);
  if (device == nullptr) return;
  const auto pressed = event.type == SDL_CONTROLLERBUTTONDOWN;
  const auto which = static_cast<SDL_GameControllerButton>(event.button);
  // 4 is one past the last direction, and stands for a button that is not on the D-pad.
  std::size_t dpad = 4;
  switch (which) {
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: dpad = left; break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: dpad = right; break;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: dpad = up; break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: dpad = down; break;
    default: break;
  }
  if (dpad < 4) {
    device->dpad_held[dpad] = pressed;
    if (pressed) device->dpad_tapped[dpad] = true;
    return;
  }
  if (!pressed) return;
  // Two separate tests, so a button bound to both actions sets both edges.
  if (which == pad_bindings_.of(PadAction::start)) device->a_went_down = true;
  if (which == pad_bindings_.of(PadAction::restart)) device->rb_went_down = true;
}

void SdlPads::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_JOYDEVICEADDED:
    // One pad plugged in can bring both a joystick and a controller event; the second look at the
    // list then finds nothing to change.
    case SDL_JOYDEVICEREMOVED: follow_device_list(); break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: button(event.cbutton); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: key(event.key); break;
    default: break;
  }
}

KeyboardKeys SdlPads::keyboard_keys() const {
  // A key tapped between two frames is held for the frame, as if it were still down.
  const auto held = [this](Held what) { return held_[what][0] || held_[what][1] || tapped_[what]; };
  return {held(left), held(right), held(up), held(down), held(walk)};
}

namespace {

// Opposite keys cancel out: left with right does not steer, but left, right and up together do.
// Walking alone does not either.
bool steers(const KeyboardKeys& keys) { return keys.left != keys.right || keys.up != keys.down; }

}  // namespace

void SdlPads::latch() {
  const KeyboardKeys keys = keyboard_keys();
  // Moved on once a latch, outside the loop, so calling latch twice in a frame would run the ease
  // at double speed.
  keyboard_stick_ = ease_keyboard(keys, keyboard_stick_);
  // Cleared first, so a slot whose pad has gone reads as unconnected instead of keeping its last
  // state.
  latched_.fill({});
  by_keys_.fill(std::nullopt);
  for (Device& device : devices_) {
    if (device.slot < 0) continue;
    PadState state;
    const auto slot = static_cast<std::size_t>(device.slot);
    if (device.controller) {
      const auto dpad = [&device](Held what) {
        return device.dpad_held[what] || device.dpad_tapped[what];
      };
      const KeyboardKeys pressed{dpad(left), dpad(right), dpad(up), dpad(down), false};
      device.dpad_stick = ease_keyboard(pressed, device.dpad_stick);
      // With opposite D-pad buttons held and nothing else, the analogue stick steers.
      if (steers(pressed)) {
        state.lh = device.dpad_stick.lh;
        state.ly = device.dpad_stick.ly;
        by_keys_[slot] = pressed;
      } else {
        state.lh =
            stick(SDL_GameControllerGetAxis(device.controller.get(), SDL_CONTROLLER_AXIS_LEFTX));
        state.ly =
            stick(SDL_GameControllerGetAxis(device.controller.get(), SDL_CONTROLLER_AXIS_LEFTY));
      }
    } else {
      state.lh = keyboard_stick_.lh;
      state.ly = keyboard_stick_.ly;
      if (steers(keys)) by_keys_[slot] = keys;
    }
    state.a_pressed = device.a_went_down;
    state.rb_pressed = device.rb_went_down;
    latched_[slot] = {true, state};
  }
  // Edges seen before a device had a slot are not kept for later either.
  drop_presses();
}

void SdlPads::drop_presses() {
  // Only the one-shot records go: keys and D-pad buttons still down stay held and steer the next
  // frame.
  tapped_.fill(false);
  for (Device& device : devices_) {
    device.a_went_down = device.rb_went_down = false;
    device.dpad_tapped.fill(false);
  }
}

void SdlPads::set_bindings(const KeyBindings& keys, const PadBindings& buttons) {
  // A key released after the change is looked up in the new bindings, so its old action might
  // never see the release and would stay held. Setting the same bindings again lets nothing go.
  if (keys != key_bindings_) {
    for (auto& both : held_) both.fill(false);
    tapped_.fill(false);
  }
  key_bindings_ = keys;
  pad_bindings_ = buttons;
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
