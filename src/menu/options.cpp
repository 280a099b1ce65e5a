/*
 * Writes the options as settings lines and reads them back one line at a time. The writer leaves
 * out whatever equals its default, so a missing line means the default and the reader has to be
 * given options that start there. A line that is recognised but malformed sets the fault and
 * leaves the options as they were.
 */
#include "menu/options.hpp"

#include <charconv>

namespace nearsight {

namespace {

// The whole word has to be the number: "80%" stops early and is refused, an empty word or one too
// large for an int fails in from_chars, and "-5" is read but falls outside the range.
std::optional<int> percent(std::string_view word) {
  int value = 0;
  const auto [stop, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc{} || stop != word.data() + word.size()) return std::nullopt;
  if (value < 0 || value > 100) return std::nullopt;
  return value;
}

// Tries the values 0 to count - 1, so the actions must be numbered from 0 without gaps. It
// compares with the words the writer uses, which keeps reading and writing in step.
template <class Action, int count, class Word>
std::optional<Action> action_named(std::string_view word, Word&& action_word) {
  for (int a = 0; a < count; ++a) {
    if (action_word(static_cast<Action>(a)) == word) return static_cast<Action>(a);
  }
  return std::nullopt;
}

}  // namespace

// The whole object is replaced, so an option added later is reset too unless it is carried across
// like these two.
void GameOptions::reset() {
  // What reset takes back is the sound, the keys and the buttons.
  const bool seen = controls_card_seen;
  const bool shown = splits;
  *this = GameOptions{};
  controls_card_seen = seen;
  splits = shown;
}

std::string format_options(const GameOptions& options) {
  const GameOptions defaults;
  std::string out;
  if (options.music_volume != defaults.music_volume) {
    out += "music " + std::to_string(options.music_volume) + "\n";
  }
  if (options.effects_volume != defaults.effects_volume) {
    out += "effects " + std::to_string(options.effects_volume) + "\n";
  }
  // The switches are off by default, so the writer puts out just their "on"; the reader also takes
  // "off" for mute and splits.
  if (options.mute) out += "mute on\n";
  for (int a = 0; a < kKeyActionCount; ++a) {
    const auto action = static_cast<KeyAction>(a);
    const auto& keys = options.keys.of(action);
    if (keys == defaults.keys.of(action)) continue;
    out += "key " + std::string(key_action_word(action));
    // Both keys are written even if one of them differs, because the reader wants exactly
    // kKeysPerAction of them.
    for (const SDL_Scancode key : keys) out += " " + key_word(key);
    out += "\n";
  }
  for (int a = 0; a < kPadActionCount; ++a) {
    const auto action = static_cast<PadAction>(a);
    if (options.buttons.of(action) == defaults.buttons.of(action)) continue;
    out += "button " + std::string(pad_action_word(action)) + " " +
           button_word(options.buttons.of(action)) + "\n";
  }
  if (options.splits) out += "splits on\n";
  if (options.controls_card_seen) out += "controls-card seen\n";
  return out;
}

bool parse_option_line(const std::vector<std::string_view>& words, GameOptions& options,
                       std::optional<std::string>& fault) {
  // Cleared first so that a fault from an earlier line does not stick to this one. A line without
  // words matches no option and returns false.
  fault.reset();
  const std::string_view what = words.empty() ? std::string_view{} : words[0];
  if (what == "music" || what == "effects") {
    const std::optional<int> value = words.size() == 2 ? percent(words[1]) : std::nullopt;
    if (!value) {
      fault = "expected " + std::string(what) + " PERCENT, 0 to 100";
    } else {
      (what == "music" ? options.music_volume : options.effects_volume) = *value;
    }
    return true;
  }
  if (what == "mute") {
    if (words.size() != 2 || (words[1] != "on" && words[1] != "off")) {
      fault = "expected mute on|off";
    } else {
      options.mute = words[1] == "on";
    }
    return true;
  }
  if (what == "key") {
    // The count is checked before words[1] and the keys are touched. The keys are gathered in a
    // local array, so a bad second key does not leave the action with half a change.
    const auto action = words.size() == 2 + kKeysPerAction
                            ? action_named<KeyAction, kKeyActionCount>(words[1], key_action_word)
                            : std::nullopt;
    std::array<SDL_Scancode, kKeysPerAction> keys{};
    bool read = action.has_value();
    for (int which = 0; read && which < kKeysPerAction; ++which) {
      const auto key = key_from_word(words[2 + static_cast<std::size_t>(which)]);
      read = key.has_value();
      if (read) keys[static_cast<std::size_t>(which)] = *key;
    }
    if (!read) {
      fault = "expected key left|right|up|down|walk|start|restart|pause|practice|splits KEY KEY";
    } else {
      options.keys.of(*action) = keys;
    }
    return true;
  }
  if (what == "button") {
    const auto action = words.size() == 3
                            ? action_named<PadAction, kPadActionCount>(words[1], pad_action_word)
                            : std::nullopt;
    const auto button = words.size() == 3 ? button_from_word(words[2]) : std::nullopt;
    // The D-pad is refused here as it is in the menu's own binding page, so the file cannot give
    // it an action.
    if (!action || !button || is_dpad(*button)) {
      fault = "expected button start|restart|pause|practice BUTTON (not the D-pad)";
    } else {
      options.buttons.of(*action) = *button;
    }
    return true;
  }
  if (what == "splits") {
    if (words.size() != 2 || (words[1] != "on" && words[1] != "off")) {
      fault = "expected splits on|off";
    } else {
      options.splits = words[1] == "on";
    }
    return true;
  }
  if (what == "controls-card") {
    if (words.size() != 2 || words[1] != "seen") {
      fault = "expected controls-card seen";
    } else {
      options.controls_card_seen = true;
    }
    return true;
  }
  return false;
}

}  // namespace nearsight
