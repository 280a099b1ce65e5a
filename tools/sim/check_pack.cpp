#include "sim/check_pack.hpp"

#include <cstdlib>

#include "adapters/recording/recording.hpp"
#include "app/asset_paths.hpp"
#include "flow/game.hpp"
#include "level/level_loader.hpp"
#include "level/room_warnings.hpp"
#include "level/shown_text.hpp"
#include "registry/registry.hpp"

namespace nearsight::sim {

int check_pack(const std::filesystem::path& dir, const CheckSettings& settings, std::ostream& out,
               std::ostream& err) {
  const LevelCheck check = check_levels(dir, game_objects());
  for (const std::string& problem : check.problems) err << "nearsight-sim: " << problem << '\n';
  const SpriteCatalog sprites = load_sprites(assets_dir() / "sprites", game_objects());
  for (std::size_t i = 0; i < check.rooms.size(); ++i) {
    RecordingPlatform platform;
    Game game(check.rooms, sprites, platform.platform(), {});
    game.start(static_cast<int>(i));
    const auto still = still_room(game.room());
    if (!still || still->flags.empty()) continue;
    if (std::getenv("NS_ROOM") && check.rooms[i].name != std::getenv("NS_ROOM")) continue;
    SearchBudget budget = settings.budget;
    if (std::getenv("NS_BUDGET")) budget.frames = std::atoll(std::getenv("NS_BUDGET"));
    const Search found = search_way(check.rooms, sprites, static_cast<int>(i), *still, {}, budget);
    out << check.rooms[i].name << ": "
        << (found.outcome == Search::Outcome::found ? "found" : "gave up") << " frames "
        << found.way.size() << " tried " << found.frames_tried << " in " << found.seconds
        << " s; furthest (" << found.furthest.x << "," << found.furthest.y << ") "
        << found.furthest_steps << "\n";
    if (found.outcome == Search::Outcome::found) {
      const Replay r = replay(check.rooms, sprites, static_cast<int>(i), way_lines(found.way),
                              static_cast<std::int64_t>(found.way.size()) + 5);
      out << "  replay next " << r.next_at << " restart " << r.restart_at << "\n";
    }
  }
  return 0;
}

}  // namespace nearsight::sim
