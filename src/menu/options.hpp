#pragma once
// The player's options, as the menu sets them and the settings file keeps them: the music's and
// the effects' volume and a mute, the keys and the pad buttons, and whether the controls card has
// been shown. The window's mode is the window's own (the settings keep it beside these).
//
// In the settings file each option that differs from its default is one line:
//
//   music 80
//   effects 100
//   mute on
//   key restart T -
//   button pause back
//   splits on
//   controls-card seen
//
// a key by SDL's name for it with blanks as "_" ("Left_Shift"), "-" for none; a button by SDL's
// word for it ("a", "rightshoulder").

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/sdl/bindings.hpp"

namespace nearsight {

struct GameOptions {
  int music_volume = 100;  // percent of the music's own level
  int effects_volume = 100;
  bool mute = false;
  KeyBindings keys = KeyBindings::defaults();
  PadBindings buttons = PadBindings::defaults();
  // The splits beside the room while a run runs.
  bool splits = false;
  bool controls_card_seen = false;

  // Every option but the card and the splits back to its default.
  void reset();

  friend bool operator==(const GameOptions&, const GameOptions&) = default;
};

// The settings file's lines for `options`, each ending in a newline: one for each option that
// differs from its default.
std::string format_options(const GameOptions& options);

// Reads one line of the settings file into `options`. Returns whether the line is an option's;
// when it is but cannot be read, `fault` says what was expected.
bool parse_option_line(const std::vector<std::string_view>& words, GameOptions& options,
                       std::optional<std::string>& fault);

// What the option lines look like, for the settings file's message when a line is no line of it.
inline constexpr std::string_view kOptionLines =
    "music|effects PERCENT, mute on|off, key ACTION KEY KEY, button ACTION BUTTON, splits on|off "
    "or controls-card seen";

}  // namespace nearsight
