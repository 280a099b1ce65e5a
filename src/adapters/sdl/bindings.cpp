/*
 * Maps keys and pad buttons to the actions they trigger, and turns actions, keys and buttons into
 * text for the player or for the settings file. The tables are indexed by the action's enum value
 * and the lookups cast an index back to an action, so the enums, their counts and the tables must
 * change together. Labels and names are for reading; words are the file's spelling, which the
 * functions that read words turn back into SDL codes.
 */
#include "adapters/sdl/bindings.hpp"

#include <algorithm>

namespace nearsight {

// With no default case, a compiler can warn when a new action has no label; "?" answers a value
// outside the enum.
std::string_view key_action_label(KeyAction action) {
  switch (action) {
    case KeyAction::left: return "Move left";
    case KeyAction::right: return "Move right";
    case KeyAction::up: return "Move up";
    case KeyAction::down: return "Move down";
    case KeyAction::walk: return "Walk slowly";
    case KeyAction::start: return "Start / continue";
    case KeyAction::restart: return "Restart room";
    case KeyAction::pause: return "Pause";
    case KeyAction::practice: return "Practice a level";
    case KeyAction::splits: return "Splits on or off";
  }
  return "?";
}

// Saved settings hold these words, so rewording one changes the file format.
std::string_view key_action_word(KeyAction action) {
  switch (action) {
    case KeyAction::left: return "left";
    case KeyAction::right: return "right";
    case KeyAction::up: return "up";
    case KeyAction::down: return "down";
    case KeyAction::walk: return "walk";
    case KeyAction::start: return "start";
    case KeyAction::restart: return "restart";
    case KeyAction::pause: return "pause";
    case KeyAction::practice: return "practice";
    case KeyAction::splits: return "splits";
  }
  return "?";
}

KeyBindings KeyBindings::defaults() {
  KeyBindings b;
  b.of(KeyAction::left) = {SDL_SCANCODE_LEFT, SDL_SCANCODE_A};
  b.of(KeyAction::right) = {SDL_SCANCODE_RIGHT, SDL_SCANCODE_D};
  b.of(KeyAction::up) = {SDL_SCANCODE_UP, SDL_SCANCODE_W};
  b.of(KeyAction::down) = {SDL_SCANCODE_DOWN, SDL_SCANCODE_S};
  b.of(KeyAction::walk) = {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT};
  b.of(KeyAction::start) = {SDL_SCANCODE_RETURN, SDL_SCANCODE_SPACE};
  // SDL_SCANCODE_UNKNOWN leaves the second place free.
  b.of(KeyAction::restart) = {SDL_SCANCODE_R, SDL_SCANCODE_UNKNOWN};
  b.of(KeyAction::pause) = {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_P};
  b.of(KeyAction::practice) = {SDL_SCANCODE_L, SDL_SCANCODE_UNKNOWN};
  b.of(KeyAction::splits) = {SDL_SCANCODE_TAB, SDL_SCANCODE_UNKNOWN};
  return b;
}

// The first match in enum order wins: a key bound to both left and pause gives left.
std::optional<KeyBindings::Place> KeyBindings::find(SDL_Scancode code) const {
  // Folded before the search, so the table must hold SDL_SCANCODE_RETURN: a stored
  // SDL_SCANCODE_KP_ENTER is never matched.
  if (code == SDL_SCANCODE_KP_ENTER) code = SDL_SCANCODE_RETURN;
  // Free places hold this code too. Without the check, an unknown key would match the first free
  // place, which in the defaults is restart's second.
  if (code == SDL_SCANCODE_UNKNOWN) return std::nullopt;
  for (int a = 0; a < kKeyActionCount; ++a) {
    for (int which = 0; which < kKeysPerAction; ++which) {
      if (keys[static_cast<std::size_t>(a)][static_cast<std::size_t>(which)] == code) {
        return Place{static_cast<KeyAction>(a), which};
      }
    }
  }
  return std::nullopt;
}

std::string_view pad_action_label(PadAction action) {
  switch (action) {
    case PadAction::start: return "Start / continue";
    case PadAction::restart: return "Restart room";
    case PadAction::pause: return "Pause";
    case PadAction::practice: return "Practice a level";
  }
  return "?";
}

std::string_view pad_action_word(PadAction action) {
  switch (action) {
    case PadAction::start: return "start";
    case PadAction::restart: return "restart";
    case PadAction::pause: return "pause";
    case PadAction::practice: return "practice";
  }
  return "?";
}

// A zeroed button is SDL_CONTROLLER_BUTTON_A, not "none", so each action needs its own line here.
PadBindings PadBindings::defaults() {
  PadBindings b;
  b.of(PadAction::start) = SDL_CONTROLLER_BUTTON_A;
  b.of(PadAction::restart) = SDL_CONTROLLER_BUTTON_RIGHTSHOULDER;
  b.of(PadAction::pause) = SDL_CONTROLLER_BUTTON_START;
  b.of(PadAction::practice) = SDL_CONTROLLER_BUTTON_Y;
  return b;
}

// The position in the table is the action: with the defaults the right shoulder is found at index
// 1, which is restart. If two actions share a button, the earlier one gets it.
std::optional<PadAction> PadBindings::find(SDL_GameControllerButton button) const {
  const auto found = std::find(buttons.begin(), buttons.end(), button);
  // The invalid button never triggers an action, even if one holds it in the table.
  if (button == SDL_CONTROLLER_BUTTON_INVALID || found == buttons.end()) return std::nullopt;
  return static_cast<PadAction>(found - buttons.begin());
}

bool is_dpad(SDL_GameControllerButton button) {
  return button == SDL_CONTROLLER_BUTTON_DPAD_UP || button == SDL_CONTROLLER_BUTTON_DPAD_DOWN ||
         button == SDL_CONTROLLER_BUTTON_DPAD_LEFT || button == SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
}

std::string key_name(SDL_Scancode code) {
  if (code == SDL_SCANCODE_UNKNOWN) return "none";
  const char* name = SDL_GetScancodeName(code);
  // SDL gives an empty name for a code it has no name for; the number still tells such keys apart.
  if (name == nullptr || *name == '\0') return "key " + std::to_string(static_cast<int>(code));
  return name;
}

// Spaces become underscores so that the name stays one word, and a key without a name is written
// as its number, such as "#200".
std::string key_word(SDL_Scancode code) {
  if (code == SDL_SCANCODE_UNKNOWN) return "-";
  const char* name = SDL_GetScancodeName(code);
  if (name == nullptr || *name == '\0') return "#" + std::to_string(static_cast<int>(code));
  std::string word = name;
  std::replace(word.begin(), word.end(), ' ', '_');
  return word;
}

// Two results must be kept apart: SDL_SCANCODE_UNKNOWN means the place is left free, nullopt means
// the word cannot be read.
std::optional<SDL_Scancode> key_from_word(std::string_view word) {
  if (word == "-") return SDL_SCANCODE_UNKNOWN;
  if (word.empty()) return std::nullopt;
  if (word.front() == '#') {
    int value = 0;
    for (const char c : word.substr(1)) {
      // The limit is tested before each multiplication, so a long run of digits cannot overflow
      // the int: in "#9999" the value is 999 when the fourth digit comes, past SDL_NUM_SCANCODES
      // (512), and the word is refused.
      if (c < '0' || c > '9' || value > SDL_NUM_SCANCODES) return std::nullopt;
      value = value * 10 + (c - '0');
    }
    // Zero is refused because it is SDL_SCANCODE_UNKNOWN, and SDL_NUM_SCANCODES itself is already
    // one past the last code.
    if (word.size() == 1 || value <= 0 || value >= SDL_NUM_SCANCODES) return std::nullopt;
    return static_cast<SDL_Scancode>(value);
  }
  // The copy is needed twice over: to put the spaces back, and because SDL wants a terminated
  // string, which a string_view does not promise.
  std::string name(word);
  std::replace(name.begin(), name.end(), '_', ' ');
  // SDL ignores case here, so "left_shift" reads as well as "Left_Shift".
  const SDL_Scancode code = SDL_GetScancodeFromName(name.c_str());
  if (code == SDL_SCANCODE_UNKNOWN) return std::nullopt;
  return code;
}

// Types not listed count as unknown, and button_name then describes most face buttons by place
// instead of by a label that may not be on the pad.
PadFamily pad_family(SDL_GameControllerType type) {
  switch (type) {
    case SDL_CONTROLLER_TYPE_XBOX360:
    case SDL_CONTROLLER_TYPE_XBOXONE: return PadFamily::xbox;
    case SDL_CONTROLLER_TYPE_PS3:
    case SDL_CONTROLLER_TYPE_PS4:
    case SDL_CONTROLLER_TYPE_PS5: return PadFamily::playstation;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR: return PadFamily::nintendo;
    default: return PadFamily::unknown;
  }
}

// The button is always SDL's, named by place; only the text depends on the family.
// SDL_CONTROLLER_BUTTON_A gives "Cross" for PlayStation and "B" for Nintendo.
std::string button_name(SDL_GameControllerButton button, PadFamily family) {
  // Each row: a pad the game cannot tell, Xbox, PlayStation, Nintendo. SDL names the face
  // buttons by place (south, east, west, north), and a Nintendo pad's south button reads B.
  struct Names {
    // The rows below fill these fields by position, so their order must stay as it is.
    const char* unknown;
    const char* xbox;
    const char* playstation;
    const char* nintendo;
  };
  const auto pick = [family](const Names& n) -> std::string {
    switch (family) {
      case PadFamily::xbox: return n.xbox;
      case PadFamily::playstation: return n.playstation;
      case PadFamily::nintendo: return n.nintendo;
      // Leaves the switch for the return below, which also serves a value outside the enum.
      case PadFamily::unknown: break;
    }
    return n.unknown;
  };
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return pick({"[O]", "A", "Cross", "B"});
    case SDL_CONTROLLER_BUTTON_B: return pick({"east button", "B", "Circle", "A"});
    case SDL_CONTROLLER_BUTTON_X: return pick({"west button", "X", "Square", "Y"});
    case SDL_CONTROLLER_BUTTON_Y: return pick({"north button", "Y", "Triangle", "X"});
    case SDL_CONTROLLER_BUTTON_BACK: return pick({"Back", "Back", "Share", "Minus"});
    case SDL_CONTROLLER_BUTTON_GUIDE: return pick({"Guide", "Guide", "PS", "Home"});
    case SDL_CONTROLLER_BUTTON_START: return pick({"Start", "Start", "Options", "Plus"});
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return pick({"left stick", "LS", "L3", "LS"});
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return pick({"right stick", "RS", "R3", "RS"});
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return pick({"left shoulder", "LB", "L1", "L"});
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return pick({"right shoulder", "RB", "R1", "R"});
    // From here on, names without pick are the same for every family.
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return "D-pad up";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "D-pad down";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "D-pad left";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "D-pad right";
    case SDL_CONTROLLER_BUTTON_MISC1: return pick({"Share", "Share", "Mic", "Capture"});
    case SDL_CONTROLLER_BUTTON_PADDLE1: return "paddle 1";
    case SDL_CONTROLLER_BUTTON_PADDLE2: return "paddle 2";
    case SDL_CONTROLLER_BUTTON_PADDLE3: return "paddle 3";
    case SDL_CONTROLLER_BUTTON_PADDLE4: return "paddle 4";
    case SDL_CONTROLLER_BUTTON_TOUCHPAD: return "touchpad";
    // SDL_CONTROLLER_BUTTON_INVALID ends here, as does a button that has no row above.
    default: break;
  }
  return "none";
}

std::string button_word(SDL_GameControllerButton button) {
  // SDL returns null for the invalid button, and a std::string must not be built from null.
  const char* word = SDL_GameControllerGetStringForButton(button);
  return word != nullptr ? word : "-";
}

// The "-" that button_word writes for no button is not a name SDL knows, so it gives nullopt,
// unlike in key_from_word, where "-" is a value.
std::optional<SDL_GameControllerButton> button_from_word(std::string_view word) {
  const std::string text(word);
  const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(text.c_str());
  if (button == SDL_CONTROLLER_BUTTON_INVALID) return std::nullopt;
  return button;
}

}  // namespace nearsight
