/*
 * Turns a command line into one run and an exit status. The options are parsed first; help and the
 * level check return early, before any game data is loaded here. Otherwise the stages run in a
 * fixed order: load the levels, pick the starting room, read the pad script, open the trace, run
 * the simulation. Bad input met along the way prints a prefixed message to `err` and returns
 * kExitBadInput, while a runtime_error out of the simulation itself returns kExitFailure.
 */
#include "sim/cli.hpp"

#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/game_data.hpp"
#include "level/level_loader.hpp"
#include "level/room_warnings.hpp"
#include "level/shown_text.hpp"
#include "pad_script/pad_script.hpp"
#include "registry/registry.hpp"
#include "sim/check_pack.hpp"
#include "sim/options.hpp"
#include "sim/simulation.hpp"

namespace nearsight::sim {

namespace {

constexpr std::string_view kProgram = "nearsight-sim: ";

// An empty optional means the file could not be opened and becomes an InputError here; a malformed
// line throws InputError from the parser. The caller thus has one type to catch for both. A file
// really named "-" has to be given as "./-".
std::vector<InputLine> read_input(const std::string& source, std::istream& in) {
  if (source == "-") return parse_input_script(in, "<stdin>");
  if (auto lines = read_input_file(source)) return std::move(*lines);
  throw InputError(source + ": cannot be opened");
}

}  // namespace

int run_cli(std::span<const std::string_view> args, std::istream& in, std::ostream& out,
            std::ostream& err, const ScreenshotWriter& write_screenshot) {
  SimOptions options;
  try {
    options = parse_options(args);
  } catch (const UsageError& error) {
    err << kProgram << error.what() << '\n';
    if (error.shows_usage()) err << '\n' << usage();
    return kExitBadInput;
  }
  if (options.help) {
    out << usage();
    return kExitOk;
  }
  if (options.check) {
    CheckSettings settings;
    settings.ways = options.ways;
    // A budget given in frames is the whole budget: what the check says then does not depend on
    // how fast the machine is (a test's, or a sanitizer build's).
    if (options.budget) {
      settings.budget.frames = *options.budget;
      settings.budget.seconds = std::numeric_limits<double>::infinity();
    }
    return check_pack(*options.check, settings, out, err);
  }
  // An empty std::function tests false, and that is the default argument. Testing it here refuses
  // the request before any level is read or frame run.
  if (!options.screenshots.empty() && !write_screenshot) {
    err << kProgram << kNoScreenshots << '\n';
    return kExitBadInput;
  }

  GameData data;
  try {
    data = load_game_data(options.levels);
  } catch (const LevelError& error) {
    err << kProgram << error.what() << '\n';
    return kExitBadInput;
  }
  // These are references into `data`, which must therefore outlive the simulation below.
  const std::filesystem::path& levels = data.levels_dir;
  const std::filesystem::path& sprite_dir = data.sprite_dir;
  const RoomSequence& rooms = data.rooms;
  const SpriteCatalog& sprites = data.sprites;
  if (rooms.empty()) {
    err << kProgram << (levels / "rooms.txt").string() << ": no rooms\n";
    return kExitBadInput;
  }
  // Warnings go to `err` only; the run goes on and its exit status is unaffected.
  for (const std::string& warning : room_warnings(rooms)) {
    err << kProgram << "warning: " << warning << '\n';
  }

  int start_room = 0;
  if (options.room) {
    const auto index = find_room(rooms, *options.room);
    if (!index) {
      err << kProgram << "--room: no room \"" << *options.room << "\" in "
          << (levels / "rooms.txt").string() << '\n';
      return kExitBadInput;
    }
    start_room = *index;
  }

  std::vector<InputLine> input;
  if (options.input) {
    try {
      input = read_input(*options.input, in);
    } catch (const InputError& error) {
      err << kProgram << error.what() << '\n';
      return kExitBadInput;
    }
  }

  std::ostream* trace = nullptr;
  // Declared outside the branch so that the stream `trace` may point to stays open until the
  // simulation has ended.
  std::ofstream trace_file;
  if (options.trace) {
    if (*options.trace == "-") {
      trace = &out;
    } else {
      // Opening truncates the file, so it comes after every other input has been accepted: a
      // mistyped room or a faulty pad script leaves an earlier trace intact. Binary mode keeps
      // line ends the same on Windows.
      trace_file.open(*options.trace, std::ios::binary | std::ios::trunc);
      if (!trace_file) {
        err << kProgram << *options.trace << ": cannot be written\n";
        return kExitBadInput;
      }
      trace = &trace_file;
    }
  }

  try {
    run_simulation({.rooms = rooms,
                    .sprites = sprites,
                    .start_room = start_room,
                    .frames = options.frames,
                    .clock_start = options.clock_start,
                    .frame_ms = options.frame_ms,
                    .input = std::move(input),
                    .trace = trace,
                    .screenshots = options.screenshots,
                    .take_screenshot = [&](const ScreenshotRequest& shot, const Room& room,
                                           const RecordingPlatform& platform) {
                      // The writer reports failure by value; rethrowing it as a runtime_error
                      // gives it the type that the catch below turns into a message and
                      // kExitFailure.
                      const auto error =
                          write_screenshot(shot.file, room, platform, sprites, sprite_dir);
                      if (error) throw std::runtime_error(*error);
                    }});
  } catch (const std::runtime_error& error) {
    err << kProgram << error.what() << '\n';
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace nearsight::sim
