// nearsight-route: turns a level's route (route/route_script.hpp: waypoints and waits) into the
// pad script that plays the level from its entry to its flag.
//
//   nearsight-route --room lv5 --route tools/routes/lv5.route > tests/solutions/lv5.txt
//   nearsight-route --levels DIR --room NAME --route FILE [--out FILE] [--furthest FILE]
//
// When the route cannot be followed, --furthest writes the try that came furthest as a pad script,
// to be replayed in the runner and looked at (--trace, --screenshot).

#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/asset_paths.hpp"
#include "level/level_loader.hpp"
#include "registry/registry.hpp"
#include "route/route.hpp"

namespace {

constexpr int kUsageStatus = 2;

int usage(std::string_view what) {
  std::cerr << "nearsight-route: " << what
            << "\nusage: nearsight-route [--levels DIR] --room NAME --route FILE [--out FILE]"
               " [--furthest FILE]\n";
  return kUsageStatus;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace nearsight;
  std::filesystem::path levels = assets_dir() / "levels";
  std::string room;
  std::string route_file;
  std::string out_file;
  std::string furthest_file;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc) return usage(std::string(arg) + " needs a value");
    const std::string value = argv[++i];
    if (arg == "--levels") {
      levels = value;
    } else if (arg == "--room") {
      room = value;
    } else if (arg == "--route") {
      route_file = value;
    } else if (arg == "--out") {
      out_file = value;
    } else if (arg == "--furthest") {
      furthest_file = value;
    } else {
      return usage("unknown option " + std::string(arg));
    }
  }
  if (room.empty() || route_file.empty()) return usage("--room and --route are needed");
  try {
    const RoomSequence rooms = load_levels(levels, game_objects());
    const SpriteCatalog sprites = load_sprites(assets_dir() / "sprites", game_objects());
    int index = -1;
    for (std::size_t i = 0; i < rooms.size(); ++i) {
      if (rooms[i].name == room) index = static_cast<int>(i);
    }
    if (index < 0) return usage("no room " + room + " in " + levels.string());
    const auto steps = route::read_route(route_file);
    const route::Solution solution = route::follow_route(rooms, sprites, index, steps, route_file);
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
    std::cerr << room << ": the flag in frame " << solution.samples.size() << " ("
              << solution.samples.size() / 60.0 << " s)\n";
    return 0;
  } catch (const route::FollowError& error) {
    std::cerr << "nearsight-route: " << error.what() << '\n';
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
