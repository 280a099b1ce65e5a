/*
 * Registers a handler for each option with a CommandLineReader, then lets its read fill in the
 * CommandLine. A UsageError is turned into fields of the result instead of reaching the caller.
 */
#include "app/command_line.hpp"

#include "command_line/command_line_reader.hpp"

namespace nearsight {

CommandLine parse_command_line(std::span<const std::string_view> args) {
  CommandLine line;
  const auto window_mode = [&](WindowMode mode) {
    // The handler outlives this call, so mode is copied. Repeating one flag is harmless;
    // --fullscreen followed by --windowed throws.
    return [&line, mode] {
      if (line.setup.window_mode && *line.setup.window_mode != mode) {
        throw UsageError("--fullscreen and --windowed cannot both be given");
      }
      line.setup.window_mode = mode;
    };
  };
  bool version = false;
  CommandLineReader reader;
  reader.option("--levels", "a directory",
                [&](const std::string& dir) { line.setup.levels = std::filesystem::path(dir); });
  reader.option("--record", "a file",
                [&](const std::string& file) { line.setup.record = std::filesystem::path(file); });
  reader.flag("--records", [&] { line.records = true; });
  reader.flag("--fullscreen", window_mode(WindowMode::fullscreen));
  reader.flag("--windowed", window_mode(WindowMode::windowed));
  reader.flag("--version", [&] { version = true; });
  try {
    // Help is tested first, so it wins over --version.
    if (reader.read(args) == CommandLineReader::Read::help) {
      line.print = std::string(kGameUsage);
    } else if (version) {
      line.print = "nearsight " NEARSIGHT_VERSION "\n";
    }
  } catch (const UsageError& error) {
    // The throw came before print was assigned, so error and print are never both set.
    line.error = error.what();
    line.error_shows_usage = error.shows_usage();
  }
  return line;
}

}  // namespace nearsight
