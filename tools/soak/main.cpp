// nearsight-soak: a long run of random pad input through every room, to be run under the
// sanitizers. Exit status 0 when nothing went wrong, 1 with faults (the report says which), 2
// for bad arguments or bad data.

#include <chrono>
#include <exception>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/game_data.hpp"
#include "command_line/command_line_reader.hpp"
#include "flow/layout.hpp"
#include "soak/soak.hpp"
#include "text/number.hpp"

namespace {

// Turns the command line into a soak configuration, runs the soak and maps its outcome to an exit
// status. `read_options` fills an `Options` through callbacks registered on a `CommandLineReader`,
// or hands back a status that ends the program at once. `main` then loads the game data, resolves
// the first room's name against it, loads the solutions, runs the soak and prints the report. The
// order matters: room names and solutions mean nothing until the room sequence is loaded.
constexpr std::string_view kUsage =
    "usage: nearsight-soak [--frames N] [--seed S] [--leg-frames N] [--first-room NAME]\n"
    "                      [--levels DIR] [--solutions DIR] [--checkpoints K]\n"
    "                      [--warmup-frames N] [--heap-bound BYTES] [--help]\n"
    "\n"
    "Plays random pad input through every room on the headless runner's platform, and fails\n"
    "when a level's solution no longer reaches its flag or memory keeps growing.\n"
    "\n"
    "  --frames N          frames to run (default 1000000)\n"
    "  --seed S            the random seed (default 1); one seed makes one run\n"
    "  --leg-frames N      frames from each start in a room before the next room's (default 4000)\n"
    "  --first-room NAME   the room of the first leg (default the first room)\n"
    "  --levels DIR        the level directory (default: the game's own)\n"
    "  --solutions DIR     the levels' solutions, NAME.txt (default: the source tree's)\n"
    "  --checkpoints K     memory samples after the warm-up (default 20)\n"
    "  --warmup-frames N   frames before memory counts (default a tenth of the frames)\n"
    "  --heap-bound BYTES  how much the heap may grow after the warm-up (default 65536)\n";

constexpr int kExitFaults = 1;
// Each checkpoint keeps a memory sample: more than this says nothing more.
constexpr int kMostCheckpoints = 100000;
// Covers what goes wrong once the options are read; the status for a bad command line comes from
// `read_command_line`.
constexpr int kExitBadInput = 2;

struct Options {
  nearsight::soak::SoakConfig config;
  std::optional<std::filesystem::path> levels;  // none: the game's own
  // A macro, so the default directory is fixed at compile time.
  std::filesystem::path solutions = NEARSIGHT_SOAK_SOLUTIONS;
  // Kept as text because the rooms are not loaded while options are read; empty leaves
  // `config.first_room` as it is.
  std::string first_room;
};

// The command line read into `options`; an exit status when the program is not to go on.
std::optional<int> read_options(std::span<const std::string_view> args, Options& options) {
  // Builds the callback that parses one option's whole number within its limits; the default
  // minimum of 0 is there to keep negatives out.
  const auto whole = [](std::string_view option, std::int64_t min = 0,
                        std::int64_t max = std::numeric_limits<std::int64_t>::max()) {
    return [option, min, max](const std::string& value) {
      try {
        return nearsight::text::read_number<std::int64_t>(value, min, max);
      } catch (const nearsight::text::NumberError& error) {
        // The number's error does not know which option it came from, so the name is put in front.
        throw nearsight::UsageError(std::string(option) + ": " + error.what());
      }
    };
  };
  auto& config = options.config;
  nearsight::CommandLineReader reader;
  reader.option("--frames", "a number of frames",
                [&, read = whole("--frames")](const std::string& v) { config.frames = read(v); });
  reader.option("--seed", "a number", [&, read = whole("--seed")](const std::string& v) {
    // The value is read as a signed number from 0 up, so the cast cannot change it.
    config.seed = static_cast<std::uint64_t>(read(v));
  });
  // The run raises a shorter leg to 1 frame but the report prints the configured length; a minimum
  // of 1 keeps the two equal.
  reader.option(
      "--leg-frames", "a number of frames",
      [&, read = whole("--leg-frames", 1)](const std::string& v) { config.leg_frames = read(v); });
  reader.option("--first-room", "a room name",
                [&](const std::string& v) { options.first_room = v; });
  reader.option("--levels", "a directory", [&](const std::string& v) { options.levels = v; });
  reader.option("--solutions", "a directory", [&](const std::string& v) { options.solutions = v; });
  reader.option("--checkpoints", "a number",
                [&, read = whole("--checkpoints", 1, kMostCheckpoints)](const std::string& v) {
                  // The limit of `kMostCheckpoints` keeps the value well inside an int.
                  config.checkpoints = static_cast<int>(read(v));
                });
  // The run takes a negative warm-up as a tenth of the frames. The minimum of 0 means an explicit
  // 0 asks for no warm-up at all.
  reader.option("--warmup-frames", "a number of frames",
                [&, read = whole("--warmup-frames")](const std::string& v) {
                  config.warmup_frames = read(v);
                });
  reader.option(
      "--heap-bound", "a number of bytes",
      [&, read = whole("--heap-bound")](const std::string& v) { config.heap_bound = read(v); });
  return nearsight::read_command_line(reader, args, "nearsight-soak", kUsage, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  // Skips the program's name; with an `argc` of 0 the range is empty instead of running backwards.
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  Options options;
  if (const auto status = read_options(args, options)) return *status;
  try {
    const nearsight::GameData data = nearsight::load_game_data(options.levels);
    const nearsight::RoomSequence& rooms = data.rooms;
    const nearsight::SpriteCatalog& sprites = data.sprites;
    // The soak takes room 0 as boot, room 1 as title and the last as completion. With two rooms,
    // room 1 would be the completion room and there would be no title.
    if (rooms.size() < 3) {
      std::cerr << "nearsight-soak: " << data.levels_dir.string()
                << ": the soak needs a boot room, a title room and a completion room\n";
      return kExitBadInput;
    }
    if (!options.first_room.empty()) {
      const auto found = nearsight::find_room(rooms, options.first_room);
      if (!found) {
        std::cerr << "nearsight-soak: --first-room: no room \"" << options.first_room << "\"\n";
        return kExitBadInput;
      }
      // Later legs count on from this index and wrap: with 5 rooms and index 3, legs start in
      // rooms 3, 4, 0 and so on.
      options.config.first_room = *found;
    }
    const auto solutions = nearsight::soak::load_solutions(options.solutions, rooms);
    // Started after the loading, so that only the soak itself is timed.
    const auto started = std::chrono::steady_clock::now();
    const auto report = nearsight::soak::run_soak(rooms, sprites, solutions, options.config);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    nearsight::soak::print_report(std::cout, report, rooms, options.config);
    std::cout << "wall time: " << std::fixed << std::setprecision(1) << took.count() << " s\n";
    // Goes by the full count, since the report keeps the text of only the first 20 faults.
    return report.fault_count == 0 ? 0 : kExitFaults;
  } catch (const std::exception& error) {
    // An exception thrown during the soak also ends here, with status 2 and no report.
    std::cerr << "nearsight-soak: " << error.what() << '\n';
    return kExitBadInput;
  }
}
