#pragma once
// Pads 0 to 4 from SDL's GameController API, plus the keyboard as one more pad.
//
// Slots are handed out in order of connection, each device taking the lowest free slot; an
// unplugged pad frees its slot, and a device still waiting for one (a sixth pad) takes it. The
// keyboard connects once, after the pads present at start, and then holds its slot like a pad.
// The pads held are SDL's list of game controllers, looked at again on every hot-plug event: the
// events themselves say little that can be trusted when several come between two frames (an
// added event names a device by its place in the list, which a later removal shifts, and SDL
// drops some of them outright), so whatever they say, the list is what counts, and a pad that
// stays in it keeps its slot.
// "Went down" is an edge latched from button-down events between frames, so a quick press and
// release between two frames counts once, and a held button counts once. A direction key (or a
// D-pad button) pressed and released between two frames is held for the next frame, as a key
// still held then would be: no tap is lost for coming between two reads.
// The keys and buttons are the player's bindings (bindings.hpp); the D-pad steers as the arrow
// keys do, with their ease, in place of the stick while it is held.

#include <SDL.h>

#include <array>
#include <optional>
#include <vector>

#include "adapters/sdl/bindings.hpp"
#include "adapters/sdl/keyboard_stick.hpp"
#include "adapters/sdl/sdl_handles.hpp"
#include "flow/frame_input.hpp"

namespace nearsight {

class SdlPads {
 public:
  enum class Keyboard : bool { without, with };

  // Needs a session with SDL_INIT_GAMECONTROLLER. Opens the pads connected now, then the keyboard.
  explicit SdlPads(Keyboard keyboard = Keyboard::with);

  // The slots latched for the next frame: what its frame input holds.
  [[nodiscard]] const std::array<PadSlot, kPadCount>& slots() const { return latched_; }
  // One slot's state as latched; an empty slot, or any other index, reads at rest.
  [[nodiscard]] PadState pad(int index) const {
    if (index < 0 || index >= kPadCount) return {};
    const PadSlot& slot = latched_[static_cast<std::size_t>(index)];
    return slot.connected ? slot.state : PadState{};
  }

  // Every event of the frame goes through here: hot-plug, buttons, keys.
  void handle(const SDL_Event& event);
  // Before each frame: reads the sticks, moves the keyboard's stick on by one frame of its ease,
  // and takes the edges seen since the last latch.
  void latch();
  // Forgets the edges and taps seen since the last latch, as for presses made while the game
  // was paused.
  void drop_presses();

  // The keys and buttons from now on. Keys held are let go, as they may mean something else.
  void set_bindings(const KeyBindings& keys, const PadBindings& buttons);
  [[nodiscard]] const KeyBindings& key_bindings() const { return key_bindings_; }
  [[nodiscard]] const PadBindings& pad_bindings() const { return pad_bindings_; }

  // The direction keys (or D-pad buttons) that steered the slot in the frame latched, when keys
  // steered it: none for a stick, or a slot at rest.
  [[nodiscard]] std::optional<KeyboardKeys> steered_by_keys(int index) const {
    if (index < 0 || index >= kPadCount) return std::nullopt;
    return by_keys_[static_cast<std::size_t>(index)];
  }

  // The slot of the pad with that joystick instance id, or of the keyboard; none while waiting.
  [[nodiscard]] std::optional<int> slot_of_pad(SDL_JoystickID id) const;
  [[nodiscard]] std::optional<int> slot_of_keyboard() const;

 private:
  struct Device {
    SdlPtr<SDL_GameController> controller;  // none: the keyboard
    SDL_JoystickID id = -1;
    int slot = -1;  // -1: waiting for a free slot
    bool a_went_down = false;
    bool rb_went_down = false;
    // The D-pad: held and tapped since the last latch (left, right, up, down), and its ease.
    std::array<bool, 4> dpad_held{};
    std::array<bool, 4> dpad_tapped{};
    KeyboardStick dpad_stick{};
  };

  // Drops the pads that have left SDL's list, lets the waiting ones into the slots freed, and opens
  // the ones new to it, in the list's order.
  void follow_device_list();
  void give_slot(Device& device);
  void key(const SDL_KeyboardEvent& event);
  void button(const SDL_ControllerButtonEvent& event);
  [[nodiscard]] KeyboardKeys keyboard_keys() const;
  Device* find(SDL_JoystickID id);

  static constexpr SDL_JoystickID kKeyboardId = -2;

  std::vector<Device> devices_;  // in order of connection
  std::array<PadSlot, kPadCount> latched_{};
  // Held keys: two for each direction and for walking (arrows and WASD, the two Shifts, unless
  // the player chose others), each on its own so that releasing one of two keys held for the
  // same thing keeps it held; and whether each was pressed since the last latch.
  enum Held : std::size_t { left, right, up, down, walk };
  std::array<std::array<bool, kKeysPerAction>, 5> held_{};
  std::array<bool, 5> tapped_{};
  KeyboardStick keyboard_stick_;
  KeyBindings key_bindings_ = KeyBindings::defaults();
  PadBindings pad_bindings_ = PadBindings::defaults();
  std::array<std::optional<KeyboardKeys>, kPadCount> by_keys_{};
};

}  // namespace nearsight
