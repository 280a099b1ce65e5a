// nearsight-soak: a long run of random pad input through every room, to be run under the
// sanitizers. Exit status 0 when nothing went wrong, 1 with faults (the report says which), 2
// for bad arguments or bad data.

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "app/asset_paths.hpp"
#include "level/level_loader.hpp"
#include "registry/registry.hpp"
#include "soak/soak.hpp"
#include "text/number.hpp"
#include "text/words.hpp"

namespace {

// The defaults are spelled out by hand, while the values in effect come from `Options`,
// `SoakConfig` and the run itself. A default changed there has to be changed here too.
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
constexpr int kExitBadInput = 2;

// The first room stays a name here, because it can be turned into an index only once the levels
// are loaded. An empty name leaves the config's own index in place.
struct Options {
  nearsight::soak::SoakConfig config;
  std::filesystem::path levels = nearsight::assets_dir() / "levels";
  std::filesystem::path solutions = NEARSIGHT_SOAK_SOLUTIONS;
  std::string first_room;
  bool help = false;
};

// Not derived from `std::exception`, so the handler around the loading and the run would not catch
// it. It may be thrown only while the arguments are parsed.
struct UsageError {
  std::string what;
};

// The reader's own error does not know which option it was reading for, so it is rethrown with the
// option's name in front. The default minimum of 0 is what rules out negative counts.
std::int64_t whole(std::string_view option, std::string_view value, std::int64_t min = 0,
                   std::int64_t max = std::numeric_limits<std::int64_t>::max()) {
  try {
    return nearsight::text::read_number<std::int64_t>(value, min, max);
  } catch (const nearsight::text::NumberError& error) {
    throw UsageError{std::string(option) + ": " + error.what()};
  }
}

// Every option but `--help` takes the next word as its value, even one that starts with dashes. An
// option given twice keeps the last value, and parsing goes on after `--help`, so a later bad
// argument is still an error.
Options parse(const std::vector<std::string_view>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view option = args[i];
    if (option == "--help") {
      options.help = true;
      continue;
    }
    if (i + 1 == args.size()) throw UsageError{std::string(option) + ": missing value"};
    const std::string_view value = args[++i];
    auto& config = options.config;
    if (option == "--frames") {
      config.frames = whole(option, value);
    } else if (option == "--seed") {
      // The seed is read as a signed number with a minimum of 0, so the cast keeps its value and
      // the largest seed is 2^63 - 1.
      config.seed = static_cast<std::uint64_t>(whole(option, value));
    } else if (option == "--leg-frames") {
      // Each leg has to advance the frame count for the run to end, so zero is refused here.
      config.leg_frames = whole(option, value, 1);
    } else if (option == "--first-room") {
      options.first_room = std::string(value);
    } else if (option == "--levels") {
      options.levels = value;
    } else if (option == "--solutions") {
      options.solutions = value;
    } else if (option == "--checkpoints") {
      // The upper bound fits an `int`, so the narrowing loses nothing.
      config.checkpoints = static_cast<int>(whole(option, value, 1, kMostCheckpoints));
    } else if (option == "--warmup-frames") {
      // Zero counts memory from the start. To the run, a negative value means a tenth of the
      // frames, and the minimum of 0 keeps that from being given here.
      config.warmup_frames = whole(option, value);
    } else if (option == "--heap-bound") {
      config.heap_bound = whole(option, value);
    } else {
      throw UsageError{"unknown option " + nearsight::text::quoted(option) + " (see --help)"};
    }
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  // The program name is skipped only if there is one: with `argc` at 0 the range is empty. The
  // views point into `argv`, which outlives them.
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  Options options;
  try {
    options = parse(args);
  } catch (const UsageError& error) {
    std::cerr << "nearsight-soak: " << error.what << '\n';
    return kExitBadInput;
  }
  // Answered before anything is loaded, so the help needs no level or sprite data.
  if (options.help) {
    std::cout << kUsage;
    return 0;
  }
  try {
    const auto& objects = nearsight::game_objects();
    const nearsight::RoomSequence rooms = nearsight::load_levels(options.levels, objects);
    const nearsight::SpriteCatalog sprites =
        nearsight::load_sprites(nearsight::assets_dir() / "sprites", objects);
    // The soak tells rooms apart by position: the first is the boot room, the last the completion
    // room, the second the title. With two rooms the second would count as the completion room and
    // leave no title.
    if (rooms.size() < 3) {
      std::cerr << "nearsight-soak: " << options.levels.string()
                << ": the soak needs a boot room, a title room and a completion room\n";
      return kExitBadInput;
    }
    if (!options.first_room.empty()) {
      const auto found = std::find_if(rooms.begin(), rooms.end(), [&](const auto& room) {
        return room.name == options.first_room;
      });
      if (found == rooms.end()) {
        std::cerr << "nearsight-soak: --first-room: no room \"" << options.first_room << "\"\n";
        return kExitBadInput;
      }
      // The distance from the start is the index the soak expects: the fourth room gives 3.
      options.config.first_room = static_cast<int>(found - rooms.begin());
    }
    // Needs the loaded rooms, since the solution files are found by room name and stored by room
    // index.
    const auto solutions = nearsight::soak::load_solutions(options.solutions, rooms);
    // The steady clock is not moved by changes to the system time. Loading is left out of the
    // measurement.
    const auto started = std::chrono::steady_clock::now();
    const auto report = nearsight::soak::run_soak(rooms, sprites, solutions, options.config);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    nearsight::soak::print_report(std::cout, report, rooms, options.config);
    std::cout << "wall time: " << std::fixed << std::setprecision(1) << took.count() << " s\n";
    // The count decides, not the list of messages, which stops growing after a fixed number of
    // faults.
    return report.fault_count == 0 ? 0 : kExitFaults;
  } catch (const std::exception& error) {
    // An exception thrown by the run itself also ends here, with status 2 rather than the status
    // for faults.
    std::cerr << "nearsight-soak: " << error.what() << '\n';
    return kExitBadInput;
  }
}
