#pragma once
// The settings that last from one game to the next: fullscreen or windowed, the size of the
// window when windowed, and the player's options from the menu (menu/options.hpp: volumes, keys
// and buttons, the controls card seen). They live in `settings.txt` in the game's config
// directory:
//
//   nearsight-settings 2
//   mode windowed
//   size 1280 720
//   music 60
//   end 3
//
// written the durable way. The last line counts the settings above it, so that a file cut short
// is known; a file of the first kind (`nearsight-settings 1`, no end line) is still read. A
// damaged file is reported and set aside, and the game starts with the defaults (windowed, at the
// largest 16:9 size that fits the desktop). The player's comments are kept, above the settings.
// A saved size is brought into what the window can take when it is applied: at least
// `kSmallestWindow`, at most the desktop, with a line saying so.

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/sdl/window.hpp"
#include "app/disk_writer.hpp"
#include "app/user_dirs.hpp"
#include "files/durable_file.hpp"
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
  std::vector<std::string> notes;  // the player's comment lines, each with its "#"
  std::optional<std::string> damage;
};
ParsedSettings parse_settings(std::string_view text);
std::string format_settings(const WindowSettings& settings,
                            const std::vector<std::string>& notes = {});

// A settings file larger than this is refused without being read.
inline constexpr std::size_t kMaxSettingsBytes = 64 * 1024;

// The settings file of one game, written on the game's writer, off the frame.
class SettingsFile {
 public:
  SettingsFile(UserDir dir, std::ostream& log, DiskWriter& writer,
               FileCalls& calls = system_file_calls());

  // The saved settings, or the defaults when there are none or they are damaged (reported, and
  // the file set aside). At the start, before any save.
  WindowSettings load();
  // Hands `settings` to the writer, which writes them when they differ from what the file holds.
  void save(const WindowSettings& settings);
  // Waits for the writer; returns whether the settings last saved are on the disk.
  bool wait();

 private:
  bool save_now(const WindowSettings& settings);

  UserDir dir_;
  std::ostream& log_;
  DiskWriter& writer_;
  FileCalls& calls_;
  // The writer's, once the file is loaded: what it holds, and the player's comments in it.
  std::optional<WindowSettings> on_disk_;
  std::vector<std::string> notes_;
  bool said_none_ = false;
  bool kept_ = true;
};

// Where the settings meet the window: its mode and its windowed size, as the window tells them
// and takes them. A size the window brings into range is said on `log`.
void apply_window_settings(SdlWindow& window, const WindowSettings& settings, std::ostream& log);
WindowSettings window_settings_now(const SdlWindow& window);

// Keeps the window's settings for a game: applies the saved ones at the start, saves at once
// when the player changes the mode (F11, Alt+Enter), and a resize when the game ends. A game in
// which the player changed nothing writes nothing, and a mode the command line asked for holds
// for that game only.
class WindowSettingsKeeper {
 public:
  // `window` is windowed as it opens; `mode`, the command line's, goes over the saved mode.
  WindowSettingsKeeper(SdlWindow& window, UserDir dir, std::ostream& log, DiskWriter& writer,
                       std::optional<WindowMode> mode = std::nullopt,
                       FileCalls& calls = system_file_calls());
  // Closes, if `close` has not been called.
  ~WindowSettingsKeeper();
  WindowSettingsKeeper(const WindowSettingsKeeper&) = delete;
  WindowSettingsKeeper& operator=(const WindowSettingsKeeper&) = delete;

  // After the window has handled events.
  void look();
  // At the end of the game: saves a resize, waits for the writer, and returns whether the
  // settings are on the disk.
  bool close();

  // The options as saved (the defaults when none are), and the player's changes to them, saved
  // at once.
  [[nodiscard]] const GameOptions& options() const { return now_.options; }
  void keep_options(const GameOptions& options);

 private:
  SdlWindow& window_;
  std::ostream& log_;
  SettingsFile file_;
  WindowSettings opened_;  // as the window opened, saved settings and command line applied
  WindowSettings now_;
  bool closed_ = false;
};

}  // namespace nearsight
