#pragma once
// The settings that last from one game to the next: fullscreen or windowed, the size of the
// window when windowed, and the player's options from the menu (menu/options.hpp: volumes, keys
// and buttons, the controls card seen). They live in `settings.txt` in the game's config
// directory:
//
//   nearsight-settings 1
//   mode windowed
//   size 1280 720
//   music 60
//
// written the durable way. A damaged file is reported and set aside, and the game starts with
// the defaults (windowed, at the largest 16:9 size that fits the desktop).

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "adapters/sdl/window.hpp"
#include "app/durable_file.hpp"
#include "app/user_dirs.hpp"
#include "menu/options.hpp"

namespace nearsight {

struct WindowSettings {
  bool fullscreen = false;
  std::optional<WindowSize> size;  // windowed; none: the default for the desktop
  GameOptions options{};
  friend bool operator==(const WindowSettings&, const WindowSettings&) = default;
};

struct ParsedSettings {
  WindowSettings settings;
  std::optional<std::string> damage;
};
ParsedSettings parse_settings(std::string_view text);
std::string format_settings(const WindowSettings& settings);

class SettingsFile {
 public:
  SettingsFile(UserDir dir, std::ostream& log, FileCalls& calls = system_file_calls());

  // The saved settings, or the defaults when there are none or they are damaged (reported, and
  // the file set aside).
  WindowSettings load();
  // Writes `settings` when they differ from what the file holds. Returns whether they are kept.
  bool save(const WindowSettings& settings);

 private:
  UserDir dir_;
  std::ostream& log_;
  FileCalls& calls_;
  std::optional<WindowSettings> on_disk_;
  bool said_none_ = false;
};

// Where the settings meet the window: its mode and its windowed size, as the window tells them
// and takes them.
void apply_window_settings(SdlWindow& window, const WindowSettings& settings);
WindowSettings window_settings_now(const SdlWindow& window);

// Keeps the window's settings for a game: applies the saved ones at the start, saves at once
// when the player changes the mode (F11, Alt+Enter), and a resize when the game ends. A game in
// which the player changed nothing writes nothing, and a mode the command line asked for holds
// for that game only.
class WindowSettingsKeeper {
 public:
  // `window` is windowed as it opens; `mode`, the command line's, goes over the saved mode.
  WindowSettingsKeeper(SdlWindow& window, UserDir dir, std::ostream& log,
                       std::optional<WindowMode> mode = std::nullopt,
                       FileCalls& calls = system_file_calls());
  ~WindowSettingsKeeper();
  WindowSettingsKeeper(const WindowSettingsKeeper&) = delete;
  WindowSettingsKeeper& operator=(const WindowSettingsKeeper&) = delete;

  // After the window has handled events.
  void look();

  // The options as saved (the defaults when none are), and the player's changes to them, saved
  // at once.
  [[nodiscard]] const GameOptions& options() const { return now_.options; }
  void keep_options(const GameOptions& options);

 private:
  SdlWindow& window_;
  SettingsFile file_;
  WindowSettings opened_;  // as the window opened, saved settings and command line applied
  WindowSettings now_;
};

}  // namespace nearsight
