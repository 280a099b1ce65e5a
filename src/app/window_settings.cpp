#include "app/window_settings.hpp"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <vector>

#include "app/run_records.hpp"
#include "level/shown_text.hpp"
#include "text/headed_lines.hpp"

namespace nearsight {

namespace {

constexpr std::string_view kHeader = "nearsight-settings 1";
constexpr std::string_view kFileName = "settings.txt";
constexpr int kLargestSide = 16384;

std::optional<int> side(std::string_view word) {
  int value = 0;
  const auto [stop, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc{} || stop != word.data() + word.size()) return std::nullopt;
  if (value < 1 || value > kLargestSide) return std::nullopt;
  return value;
}

}  // namespace

ParsedSettings parse_settings(std::string_view text) {
  ParsedSettings parsed;
  using Fault = std::optional<std::string>;
  const text::HeadedLines read = text::read_headed_lines(
      text, kHeader, "settings",
      [&](const std::vector<std::string_view>& words, std::string_view /*line*/) -> Fault {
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
        return "expected mode fullscreen|windowed or size WIDTH HEIGHT";
      });
  if (read.damage) {
    parsed.settings = {};
    parsed.damage = *read.damage;
  }
  return parsed;
}

std::string format_settings(const WindowSettings& settings) {
  std::string out(kHeader);
  out += "\n# Nearsight's settings: the window's mode, and its size when windowed.\n";
  out += settings.fullscreen ? "mode fullscreen\n" : "mode windowed\n";
  if (settings.size) {
    out += "size " + std::to_string(settings.size->width) + " " +
           std::to_string(settings.size->height) + "\n";
  }
  return out;
}

SettingsFile::SettingsFile(UserDir dir, std::ostream& log, FileCalls& calls)
    : dir_(std::move(dir)), log_(log), calls_(calls) {}

WindowSettings SettingsFile::load() {
  if (!dir_.path) return {};
  const auto path = *dir_.path / kFileName;
  std::optional<std::string> text;
  try {
    text = read_whole_file(path);
  } catch (const std::system_error& error) {
    log_ << "nearsight: " << shown_path(path) << ": cannot be read (" << error.code().message()
         << "); the default settings are used\n";
    // Whatever it holds stays: it is not written over.
    dir_.path.reset();
    dir_.why_none = shown_path(path) + " cannot be read";
    said_none_ = true;
    return {};
  }
  if (!text) return {};
  const ParsedSettings parsed = parse_settings(*text);
  if (!parsed.damage) {
    on_disk_ = parsed.settings;
    return parsed.settings;
  }
  const SetAside aside = set_aside(path, utc_now_stamp(), calls_);
  log_ << "nearsight: " << shown_path(path) << ": damaged (" << *parsed.damage << ")"
       << (aside.moved_to ? "; set aside as " + shown_path(*aside.moved_to) : "; " + aside.error)
       << "; the default settings are used\n";
  return {};
}

bool SettingsFile::save(const WindowSettings& settings) {
  if (on_disk_ && *on_disk_ == settings) return true;
  if (!dir_.path) {
    if (!said_none_) log_ << "nearsight: settings are not kept: " << dir_.why_none << "\n";
    said_none_ = true;
    return false;
  }
  if (const auto error = make_directories(*dir_.path, 0700, calls_)) {
    log_ << "nearsight: settings are not kept: " << *error << "\n";
    return false;
  }
  if (const auto error =
          write_file_durably(*dir_.path / kFileName, format_settings(settings), 0600, calls_)) {
    log_ << "nearsight: settings are not kept: " << *error << "\n";
    return false;
  }
  on_disk_ = settings;
  return true;
}

void apply_window_settings(SdlWindow& window, const WindowSettings& settings) {
  // The size first, while the window is still windowed: it is the size fullscreen goes back to.
  if (settings.size) window.set_windowed_size(*settings.size);
  window.set_mode(settings.fullscreen ? WindowMode::fullscreen : WindowMode::windowed);
}

WindowSettings window_settings_now(const SdlWindow& window) {
  WindowSettings now;
  now.fullscreen = window.fullscreen();
  const WindowSize size = window.windowed_size();
  if (size.width > 0 && size.height > 0) now.size = size;
  return now;
}

WindowSettingsKeeper::WindowSettingsKeeper(SdlWindow& window, UserDir dir, std::ostream& log,
                                           std::optional<WindowMode> mode, FileCalls& calls)
    : window_(window), file_(std::move(dir), log, calls) {
  WindowSettings wanted = file_.load();
  if (mode) wanted.fullscreen = *mode == WindowMode::fullscreen;
  apply_window_settings(window_, wanted);
  now_ = opened_ = window_settings_now(window_);
}

WindowSettingsKeeper::~WindowSettingsKeeper() {
  const WindowSettings now = window_settings_now(window_);
  if (now != opened_) file_.save(now);
}

void WindowSettingsKeeper::look() {
  const WindowSettings now = window_settings_now(window_);
  const bool mode_changed = now.fullscreen != now_.fullscreen;
  now_ = now;
  if (mode_changed) file_.save(now_);
}

}  // namespace nearsight
