// The menu's options as the settings file keeps them: a line for each option off its default,
// read back as it was written, and a line that cannot be read named as the settings' damage.

#include "menu/options.hpp"

#include <gtest/gtest.h>

#include <string>

#include "app/window_settings.hpp"

namespace nearsight {
namespace {

// Options pass through the settings text in both directions. Changed options are formatted on
// their own to pin the exact text, then carried inside a whole WindowSettings through
// format_settings and parse_settings, which must give back an equal value and no damage. Single
// bad lines go through the same parser, which must report damage and return default settings.
// Reset is checked on a GameOptions directly, without any text.
TEST(Options, TheDefaultsWriteNothingAndEachChangeALineReadBackAsItWas) {
  EXPECT_EQ(format_options(GameOptions{}), "");
  GameOptions changed;
  changed.music_volume = 0;
  changed.effects_volume = 50;
  changed.mute = true;
  // An empty second slot is written as "-", so this binding becomes "key restart T -".
  changed.keys.of(KeyAction::restart) = {SDL_SCANCODE_T, SDL_SCANCODE_UNKNOWN};
  // Spaces in SDL's key names become underscores, as in Left_Ctrl, since spaces separate the
  // fields. Walk is also written before restart although it is set after it here.
  changed.keys.of(KeyAction::walk) = {SDL_SCANCODE_LCTRL, SDL_SCANCODE_KP_0};
  changed.keys.of(KeyAction::splits) = {SDL_SCANCODE_F2, SDL_SCANCODE_UNKNOWN};
  changed.buttons.of(PadAction::pause) = SDL_CONTROLLER_BUTTON_BACK;
  changed.buttons.of(PadAction::practice) = SDL_CONTROLLER_BUTTON_X;
  changed.splits = true;
  changed.controls_card_seen = true;
  EXPECT_EQ(format_options(changed),
            "music 0\neffects 50\nmute on\nkey walk Left_Ctrl Keypad_0\nkey restart T -\n"
            "key splits F2 -\nbutton pause back\nbutton practice x\nsplits on\n"
            "controls-card seen\n");
  WindowSettings settings;
  settings.options = changed;
  const ParsedSettings parsed = parse_settings(format_settings(settings));
  EXPECT_EQ(parsed.damage, std::nullopt);
  EXPECT_EQ(parsed.settings, settings);
}

TEST(Options, ALineThatCannotBeReadIsTheSettingsDamage) {
  const std::string head = "nearsight-settings 1\n";
  const struct {
    const char* line;
    const char* damage;
  } cases[] = {
      {"music 101", "line 2: expected music PERCENT, 0 to 100"},
      {"effects -1", "line 2: expected effects PERCENT, 0 to 100"},
      {"music loud", "line 2: expected music PERCENT"},
      {"mute maybe", "line 2: expected mute on|off"},
      {"key jump Space Up", "line 2: expected key left|right"},
      {"key left Nokey A", "line 2: expected key left|right"},
      {"key left A", "line 2: expected key left|right"},
      {"button pause dpup",
       "line 2: expected button start|restart|pause|practice BUTTON (not the D-pad)"},
      {"splits maybe", "line 2: expected splits on|off"},
      {"button pause kazoo", "line 2: expected button"},
      {"controls-card maybe", "line 2: expected controls-card seen"},
      {"volume 11", "line 2: expected mode fullscreen|windowed, size WIDTH HEIGHT, music|effects"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const ParsedSettings parsed = parse_settings(head + c.line + "\n");
    // Stops the test before the lines below dereference an empty optional.
    ASSERT_TRUE(parsed.damage.has_value());
    // A substring match lets a case give only the start of a longer message.
    EXPECT_NE(parsed.damage->find(c.damage), std::string::npos) << *parsed.damage;
    EXPECT_EQ(parsed.settings, WindowSettings{}) << "the defaults";
  }
}

// Reset takes every option back to its default but the card, which stays seen.
TEST(Options, ResetKeepsTheCardSeen) {
  GameOptions options;
  options.music_volume = 10;
  options.keys.of(KeyAction::pause) = {SDL_SCANCODE_F1, SDL_SCANCODE_UNKNOWN};
  options.controls_card_seen = true;
  options.reset();
  GameOptions expected;
  expected.controls_card_seen = true;
  // Comparing whole objects also covers options this test never changed.
  EXPECT_EQ(options, expected);
}

}  // namespace
}  // namespace nearsight
