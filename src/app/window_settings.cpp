/*
 * Carries the window's mode, its windowed size and the player's options between a small text file
 * and the running window. At the start the file is parsed and applied to the window, and what the
 * window then reports is the state that later changes are measured against. Saves go the other
 * way, as jobs for the disk writer, which write only what differs from the file. Loading has to
 * come before the first save, since both use the same members and the jobs run on the writer.
 */
#include "app/window_settings.hpp"

#include <algorithm>
#include <system_error>
#include <vector>

#include "app/kept_text.hpp"
#include "app/run_records.hpp"
#include "level/shown_text.hpp"
#include "text/headed_lines.hpp"
#include "text/number.hpp"

namespace nearsight {

namespace {

constexpr std::string_view kHeader = "nearsight-settings 2";
// The first kind, without an end line: still read.
constexpr std::string_view kFirstHeader = "nearsight-settings 1";
constexpr std::string_view kFileName = "settings.txt";
constexpr int kLargestSide = 16384;

// The comment lines the game writes itself: this kind's, then the first kind's.
constexpr std::string_view kOwnComments[] = {
    "# Nearsight's settings: the window's mode, and its size when windowed; then the options that",
    "# differ from their defaults. The last line counts the settings above it, so that a file cut",
    "# short is known. Comments of your own are kept.",
    "# Nearsight's settings: the window's mode, and its size when windowed; then the",
    "# options that differ from their defaults.",
    "# Nearsight's settings: the window's mode, and its size when windowed.",
};

// A width or height from the file, 1 to 16384. For 0 or 16385 there is none, and the whole file
// then counts as damaged.
std::optional<int> side(std::string_view word) {
  return text::parse_number<int>(word, 1, kLargestSide);
}

}  // namespace

// The callback returns none for a line it accepts, else the fault that makes the file damaged. A
// text without the first kind's heading is held to the second kind's. A mode or size given twice
// counts as two lines, and the later one holds.
ParsedSettings parse_settings(std::string_view text) {
  ParsedSettings parsed;
  const bool first_kind = headed_by(text, kFirstHeader);
  int settings_lines = 0;
  bool ended = false;
  using Fault = std::optional<std::string>;
  text::HeadedLines read = text::read_headed_lines(
      text, first_kind ? kFirstHeader : kHeader, "settings",
      [&](const std::vector<std::string_view>& words, std::string_view /*line*/) -> Fault {
        if (ended) return "a line after the end line";
        // After mode, size and music this must read `end 3`; comments are not counted. In the
        // first kind `end` is no special word and goes on to the checks for a setting.
        if (words[0] == "end" && !first_kind) {
          const std::optional<int> count =
              words.size() == 2 ? text::parse_number<int>(words[1], 0) : std::nullopt;
          if (!count) return "expected end SETTINGS";
          if (*count != settings_lines) {
            return "the end line counts " + std::to_string(*count) + " settings, but " +
                   std::to_string(settings_lines) +
                   " come before it: the file is cut short or pieced together";
          }
          ended = true;
          return std::nullopt;
        }
        ++settings_lines;
        if (words[0] == "mode" && words.size() == 2 &&
            (words[1] == "fullscreen" || words[1] == "windowed")) {
          parsed.settings.fullscreen = words[1] == "fullscreen";
          return std::nullopt;
        }
        if (words[0] == "size" && words.size() == 3) {
          const auto width = side(words[1]);
          const auto height = side(words[2]);
          if (!width || !height) {
            return "expected size WIDTH HEIGHT, each 1 to " + std::to_string(kLargestSide);
          }
          parsed.settings.size = WindowSize{*width, *height};
          return std::nullopt;
        }
        std::optional<std::string> fault;
        if (parse_option_line(words, parsed.settings.options, fault)) return fault;
        return "expected mode fullscreen|windowed, size WIDTH HEIGHT, " + std::string(kOptionLines);
      });
  if (!read.damage && !first_kind && !ended) {
    read.damage = "line " + std::to_string(read.lines) +
                  ": no end line after the settings: the file is cut short";
  }
  // The lines before the fault are already stored, so they are dropped: a damaged file gives the
  // defaults, not half its settings.
  if (read.damage) {
    parsed.settings = {};
    parsed.damage = *read.damage;
    return parsed;
  }
  // The game's own comments, of either kind, are left out, since format_settings writes them anew;
  // kept as notes, they would pile up with each save.
  parsed.notes = player_notes(text, "", "", kOwnComments).after;
  return parsed;
}

std::string format_settings(const WindowSettings& settings, const std::vector<std::string>& notes) {
  std::string out(kHeader);
  out += '\n';
  for (std::size_t line = 0; line < 3; ++line) {
    out += kOwnComments[line];
    out += '\n';
  }
  for (const std::string& note : notes) out += note + "\n";
  // Starts at 1 for the mode, which is always written. The options add one for each newline, so
  // each option line has to end in one. A mode, a size and one option give 1 + 1 + 1, `end 3`.
  int lines = 1;
  out += settings.fullscreen ? "mode fullscreen\n" : "mode windowed\n";
  if (settings.size) {
    out += "size " + std::to_string(settings.size->width) + " " +
           std::to_string(settings.size->height) + "\n";
    ++lines;
  }
  const std::string options = format_options(settings.options);
  out += options;
  lines += static_cast<int>(std::count(options.begin(), options.end(), '\n'));
  out += "end " + std::to_string(lines) + "\n";
  return out;
}

SettingsFile::SettingsFile(UserDir dir, std::ostream& log, DiskWriter& writer, FileCalls& calls)
    : dir_(std::move(dir)), log_(log), writer_(writer), calls_(calls) {}

// on_disk_ is filled only from a file that parsed, so after a missing or damaged one the first
// save writes even the defaults.
WindowSettings SettingsFile::load() {
  if (!dir_.path) return {};
  // Dropping the path is what stops later saves: save_now finds none and returns false, and
  // said_none_ keeps it from giving the reason again.
  const auto keep_nothing = [&](const std::string& why, std::string_view said) {
    log_ << "nearsight: " << why << said << "\n";
    // Whatever is there stays: it is not written over.
    dir_.path.reset();
    dir_.why_none = why;
    said_none_ = true;
    return WindowSettings{};
  };
  if (const auto problem = directory_not_the_players(*dir_.path)) {
    return keep_nothing(*problem, "; the default settings are used, and settings are not kept");
  }
  const auto path = *dir_.path / kFileName;
  const FileRead read = read_player_file(path, kMaxSettingsBytes);
  std::string damage;
  switch (read.is) {
    case FileRead::Is::missing: return {};
    case FileRead::Is::refused:
      return keep_nothing(read.why, "; the default settings are used, and it is left as it is");
    case FileRead::Is::too_large: damage = "larger than a settings file can be"; break;
    case FileRead::Is::read: {
      ParsedSettings parsed = parse_settings(read.text);
      if (!parsed.damage) {
        on_disk_ = parsed.settings;
        notes_ = std::move(parsed.notes);
        return parsed.settings;
      }
      damage = *parsed.damage;
      break;
    }
  }
  const SetAside aside = set_aside(path, utc_now_stamp(), calls_);
  log_ << "nearsight: " << shown_path(path) << ": damaged (" << damage << ")"
       << (aside.moved_to ? "; set aside as " + shown_path(*aside.moved_to) : "; " + aside.error)
       << "; the default settings are used\n";
  return {};
}

void SettingsFile::save(const WindowSettings& settings) {
  // The job has its own copy of `settings`, as the caller's may change before it runs, but only a
  // pointer to this object, which therefore has to outlive its jobs.
  writer_.hand_over([this, settings] { kept_ = save_now(settings); });
}

// Reads kept_ in a job of its own, not beside the writer. That job writes to a local, so the wait
// has to come before the return. When nothing was ever saved the answer is true.
bool SettingsFile::wait() {
  bool kept = false;
  writer_.hand_over([&] { kept = kept_; });
  writer_.wait();
  return kept;
}

bool SettingsFile::save_now(const WindowSettings& settings) {
  if (on_disk_ && *on_disk_ == settings) return true;
  const auto not_kept = [&](const std::string& why) {
    log_ << "nearsight: settings are not kept: " + why + "\n" << std::flush;
    return false;
  };
  if (!dir_.path) {
    if (said_none_) return false;
    said_none_ = true;
    return not_kept(dir_.why_none);
  }
  // Made if it is not there yet, and looked at again: the game's own, or nothing is kept there.
  if (const auto error = make_directories(*dir_.path, 0700, calls_)) return not_kept(*error);
  if (const auto problem = directory_not_the_players(*dir_.path)) return not_kept(*problem);
  if (const auto error = write_file_durably(*dir_.path / kFileName,
                                            format_settings(settings, notes_), 0600, calls_)) {
    return not_kept(*error);
  }
  // Set only once the write has succeeded, so that saving the same settings after a failure tries
  // again.
  on_disk_ = settings;
  return true;
}

void apply_window_settings(SdlWindow& window, const WindowSettings& settings, std::ostream& log) {
  // The size first, while the window is still windowed: it is the size fullscreen goes back to.
  if (settings.size) {
    const WindowSize asked = *settings.size;
    const std::optional<WindowSize> took = window.set_windowed_size(asked);
    if (took && *took != asked) {
      const bool small =
          asked.width < kSmallestWindow.width || asked.height < kSmallestWindow.height;
      const auto size_text = [](WindowSize size) {
        return std::to_string(size.width) + " x " + std::to_string(size.height);
      };
      log << "nearsight: the saved window size " << size_text(asked)
          << (small ? " is below the smallest the game opens, " + size_text(kSmallestWindow)
                    : std::string(" does not fit the desktop"))
          << "; the window opens at " << size_text(*took) << "\n";
    }
  }
  window.set_mode(settings.fullscreen ? WindowMode::fullscreen : WindowMode::windowed);
}

// The options stay at their defaults, as the window does not know them: a caller puts its own in
// before it compares or saves the result.
WindowSettings window_settings_now(const SdlWindow& window) {
  WindowSettings now;
  now.fullscreen = window.fullscreen();
  const WindowSize size = window.windowed_size();
  if (size.width > 0 && size.height > 0) now.size = size;
  return now;
}

WindowSettingsKeeper::WindowSettingsKeeper(SdlWindow& window, UserDir dir, std::ostream& log,
                                           DiskWriter& writer, std::optional<WindowMode> mode,
                                           FileCalls& calls)
    : window_(window), log_(log), file_(std::move(dir), log, writer, calls) {
  WindowSettings wanted = file_.load();
  if (mode) wanted.fullscreen = *mode == WindowMode::fullscreen;
  apply_window_settings(window_, wanted, log_);
  // Read back from the window, not copied from `wanted`: if a saved 3000 x 2000 was brought down
  // to fit the desktop, opened_ holds the smaller size, and close does not take that for a change
  // by the player.
  now_ = opened_ = window_settings_now(window_);
  now_.options = opened_.options = wanted.options;
}

WindowSettingsKeeper::~WindowSettingsKeeper() {
  if (!closed_) close();
}

bool WindowSettingsKeeper::close() {
  closed_ = true;
  WindowSettings now = window_settings_now(window_);
  now.options = now_.options;
  if (now != opened_) file_.save(now);
  return file_.wait();
}

// A new size is noted in now_ but not saved, so that dragging the window's edge does not write at
// each step; only a change of mode is saved here.
void WindowSettingsKeeper::look() {
  WindowSettings now = window_settings_now(window_);
  now.options = now_.options;
  const bool mode_changed = now.fullscreen != now_.fullscreen;
  now_ = now;
  if (mode_changed) file_.save(now_);
}

// The window's state goes along, so a resize not yet saved is in the same write, and look does not
// save the same change of mode twice.
void WindowSettingsKeeper::keep_options(const GameOptions& options) {
  if (options == now_.options) return;
  WindowSettings now = window_settings_now(window_);
  now.options = options;
  now_ = now;
  file_.save(now_);
}

}  // namespace nearsight
