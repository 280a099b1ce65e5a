// nearsight-route: turns a level's route (route/route_script.hpp: waypoints and waits) into the
// pad script that plays the level from its entry to its flag.
//
//   nearsight-route --room lv5 --route assets/levels/routes/lv5.route > tests/solutions/lv5.txt
//   nearsight-route --levels DIR --room NAME --route FILE [--out FILE] [--furthest FILE]
//
// When the route cannot be followed, --furthest writes the try that came furthest as a pad script,
// to be replayed in the runner and looked at (--trace, --screenshot).

#include <exception>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/game_data.hpp"
#include "command_line/command_line_reader.hpp"
#include "flow/layout.hpp"
#include "route/route.hpp"

namespace {

// Also the status for an unknown room, an output file that cannot be written, a route that cannot
// be followed and the exceptions caught in main, so a calling script cannot tell these apart by
// the number.
constexpr int kUsageStatus = 2;

constexpr std::string_view kUsage =
    "usage: nearsight-route [--levels DIR] --room NAME --route FILE [--out FILE]\n"
    "                       [--furthest FILE] [--help]\n"
    "\n"
    "Turns a level's route into the pad script that plays the level from its entry to its flag.\n"
    "\n"
    "  --levels DIR     the level directory (default: the game's own)\n"
    "  --room NAME      the level\n"
    "  --route FILE     its route, in the route language\n"
    "  --out FILE       where the pad script goes (default: standard output)\n"
    "  --furthest FILE  when the route cannot be followed, the try that came furthest, as a pad\n"
    "                   script\n"
    "  --help           show this text\n";

// Hands back the status so that main can write `return usage(...)`, and keeps to the error stream
// because standard output may be carrying the pad script.
int usage(std::string_view what) {
  std::cerr << "nearsight-route: " << what << "\n\n" << kUsage;
  return kUsageStatus;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace nearsight;
  // With argc 0 there is no program name to skip, and adding 1 would put the start of the range
  // past its end.
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::optional<std::filesystem::path> levels;
  std::string room;
  std::string route_file;
  std::string out_file;
  std::string furthest_file;
  CommandLineReader reader;
  reader.option("--levels", "a directory", [&](const std::string& value) { levels = value; });
  reader.option("--room", "a room name", [&](const std::string& value) { room = value; });
  reader.option("--route", "a file", [&](const std::string& value) { route_file = value; });
  reader.option("--out", "a file", [&](const std::string& value) { out_file = value; });
  reader.option("--furthest", "a file", [&](const std::string& value) { furthest_file = value; });
  if (const auto status =
          read_command_line(reader, args, "nearsight-route", kUsage, std::cout, std::cerr)) {
    return *status;
  }
  // An option given with an empty value counts as left out.
  if (room.empty() || route_file.empty()) return usage("--room and --route are needed");
  try {
    const GameData data = load_game_data(levels);
    const std::optional<int> index = find_room(data.rooms, room);
    if (!index) return usage("no room " + room + " in " + data.levels_dir.string());
    const auto steps = route::read_route(route_file);
    // follow_route throws instead of returning part of a way, so --out is opened only once the
    // whole script exists, and a route that fails leaves an earlier output file as it was.
    const route::Solution solution =
        route::follow_route(data.rooms, data.sprites, *index, steps, route_file);
    // Sample i belongs to frame i + 1, so the number of samples is the frame of the flag. The last
    // pad line may name an earlier frame, since input_script writes a line only when the stick
    // changes.
    const std::string script =
        route::input_script(
            solution,
            room + ", from its entry to its flag; made by nearsight-route from " + route_file) +
        "# the flag is reached in frame " + std::to_string(solution.samples.size()) + "\n";
    if (out_file.empty()) {
      std::cout << script;
    } else {
      std::ofstream out(out_file);
      out << script;
      if (!out) return usage("cannot write " + out_file);
    }
    // At 60 frames a second: 90 samples print as 1.5 s.
    std::cerr << room << ": the flag in frame " << solution.samples.size() << " ("
              << solution.samples.size() / 60.0 << " s)\n";
    return 0;
  } catch (const route::FollowError& error) {
    // FollowError is itself a std::exception, so its handler has to stand before the general one
    // or the furthest try would be lost.
    std::cerr << "nearsight-route: " << error.what() << '\n';
    // An error thrown without a try, as when the room has no player, has no samples and makes no
    // file.
    if (!furthest_file.empty() && !error.furthest().samples.empty()) {
      std::ofstream out(furthest_file);
      out << route::input_script(error.furthest(), room + ", the furthest try of " + route_file);
      if (out) std::cerr << "nearsight-route: the furthest try is in " << furthest_file << '\n';
    }
    return kUsageStatus;
  } catch (const std::exception& error) {
    std::cerr << "nearsight-route: " << error.what() << '\n';
    return kUsageStatus;
  }
}
