/*
 * Turns the arguments into one CommandLine in a single pass from left to right. Help, version and
 * the first error return at once, so whatever follows them is not looked at; the other options
 * fill in the result and the scan goes on. Nothing is printed or opened here.
 */
#include "app/command_line.hpp"

namespace nearsight {

CommandLine parse_command_line(std::span<const std::string_view> args) {
  CommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") {
      line.print = std::string(kGameUsage);
      return line;
    }
    if (arg == "--version") {
      line.print = "nearsight " NEARSIGHT_VERSION "\n";
      return line;
    }
    if (arg == "--levels" || arg.starts_with("--levels=")) {
      std::string_view dir;
      if (arg == "--levels") {
        if (i + 1 == args.size()) {
          line.error = "--levels needs a directory";
          return line;
        }
        // Takes the next argument whatever it looks like, so "--levels --windowed" names a
        // directory called --windowed. The loop's own ++i then steps past it.
        dir = args[++i];
      } else {
        dir = arg.substr(std::string_view("--levels=").size());
      }
      // Catches both "--levels=" and a separate empty argument.
      if (dir.empty()) {
        line.error = "--levels needs a directory";
        return line;
      }
      line.setup.levels = std::filesystem::path(dir);
      continue;
    }
    if (arg == "--record" || arg.starts_with("--record=")) {
      std::string_view file;
      if (arg == "--record") {
        if (i + 1 == args.size()) {
          line.error = "--record needs a file";
          return line;
        }
        file = args[++i];
      } else {
        file = arg.substr(std::string_view("--record=").size());
      }
      if (file.empty()) {
        line.error = "--record needs a file";
        return line;
      }
      // A later --record replaces an earlier one.
      line.setup.record = std::filesystem::path(file);
      continue;
    }
    if (arg == "--records") {
      line.records = true;
      continue;
    }
    if (arg == "--fullscreen" || arg == "--windowed") {
      const WindowMode mode = arg == "--fullscreen" ? WindowMode::fullscreen : WindowMode::windowed;
      // Repeating the same mode is accepted; two different ones clash in either order.
      if (line.setup.window_mode && *line.setup.window_mode != mode) {
        line.error = "--fullscreen and --windowed cannot both be given";
        return line;
      }
      line.setup.window_mode = mode;
      continue;
    }
    line.error = "unknown option \"" + std::string(arg) + "\"";
    return line;
  }
  return line;
}

}  // namespace nearsight
