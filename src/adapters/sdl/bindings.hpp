#pragma once
// What the keys and the pads' buttons do: the player's choice, kept in the settings, with the
// game's own keys and buttons as the defaults. Each keyboard action has two keys (the arrows and
// WASD both move); each pad action one button. The D-pad is not among them: it always steers, as
// the arrow keys do.

#include <SDL.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nearsight {

// `practice` opens the levels to practise from the title; `splits` shows or hides the splits.
enum class KeyAction : std::uint8_t {
  left,
  right,
  up,
  down,
  walk,
  start,
  restart,
  pause,
  practice,
  splits
};
inline constexpr int kKeyActionCount = 10;
inline constexpr int kKeysPerAction = 2;

// How the game names an action to the player ("Move left", "Restart room").
std::string_view key_action_label(KeyAction action);
// How the settings file names it ("left", "restart").
std::string_view key_action_word(KeyAction action);

struct KeyBindings {
  // Two keys an action; SDL_SCANCODE_UNKNOWN: none in that place.
  std::array<std::array<SDL_Scancode, kKeysPerAction>, kKeyActionCount> keys{};

  // Arrows and WASD, both Shifts, Enter and Space, R, Escape and P, L, Tab.
  static KeyBindings defaults();

  [[nodiscard]] const std::array<SDL_Scancode, kKeysPerAction>& of(KeyAction action) const {
    return keys[static_cast<std::size_t>(action)];
  }
  std::array<SDL_Scancode, kKeysPerAction>& of(KeyAction action) {
    return keys[static_cast<std::size_t>(action)];
  }
  struct Place {
    KeyAction action;
    int which;  // 0 or 1
  };
  // The action the key is bound to, and in which of its two places. The keypad's Enter is the
  // Enter key's twin.
  [[nodiscard]] std::optional<Place> find(SDL_Scancode code) const;

  friend bool operator==(const KeyBindings&, const KeyBindings&) = default;
};

enum class PadAction : std::uint8_t { start, restart, pause, practice };
inline constexpr int kPadActionCount = 4;

std::string_view pad_action_label(PadAction action);
std::string_view pad_action_word(PadAction action);

struct PadBindings {
  std::array<SDL_GameControllerButton, kPadActionCount> buttons{};

  // The south face button, the right shoulder button, Start, the north face button.
  static PadBindings defaults();

  [[nodiscard]] SDL_GameControllerButton of(PadAction action) const {
    return buttons[static_cast<std::size_t>(action)];
  }
  SDL_GameControllerButton& of(PadAction action) {
    return buttons[static_cast<std::size_t>(action)];
  }
  [[nodiscard]] std::optional<PadAction> find(SDL_GameControllerButton button) const;

  friend bool operator==(const PadBindings&, const PadBindings&) = default;
};

// Whether a pad button is one of the D-pad's four, which steer.
[[nodiscard]] bool is_dpad(SDL_GameControllerButton button);

// A key's name as the player reads it ("Left Shift", "W"); "none" for SDL_SCANCODE_UNKNOWN.
std::string key_name(SDL_Scancode code);
// A key's name as one word, for the settings file ("Left_Shift"), and back; "-" is none.
std::string key_word(SDL_Scancode code);
std::optional<SDL_Scancode> key_from_word(std::string_view word);

// The pad's family as SDL tells it, for naming its buttons as the pad itself is labelled.
enum class PadFamily : std::uint8_t { unknown, xbox, playstation, nintendo };
PadFamily pad_family(SDL_GameControllerType type);

// A pad button's name as that pad's family labels it ("A", "Cross", "RB", "Options"); the
// south face button of a pad the game cannot tell is "[O]", as the title shows it.
std::string button_name(SDL_GameControllerButton button, PadFamily family);
// A button's name as one word for the settings file: SDL's own ("a", "rightshoulder").
std::string button_word(SDL_GameControllerButton button);
std::optional<SDL_GameControllerButton> button_from_word(std::string_view word);

}  // namespace nearsight
