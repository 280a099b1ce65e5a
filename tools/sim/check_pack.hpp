#pragma once
// `nearsight-sim --check DIR`: a level pack looked over as its author needs it looked over.
// Everything the loader refuses, every map's faults at once; then, once every room loads, what
// the rules allow but a player would not want: rooms a run cannot go on from, a level whose
// flag no way reaches, a player that spawns in a wall, locks without keys, a key behind its own
// lock, maps whose tiles Tiled draws otherwise than the game plays them, a title maze its demo
// was not made for. For every level it then searches for a way from the spawn to the flag on
// the game's own stepper, and says what it found: the frames of the way, which the runner
// replays to the flag, or that it gave up, which is a warning and never a pass.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>

#include "sim/check_way.hpp"

namespace nearsight::sim {

struct CheckSettings {
  // Where to write each way found (ROOM.txt, and a title's demo as ROOM.demo); none: nowhere.
  std::optional<std::filesystem::path> ways;
  SearchBudget budget;
  // The game's own levels: the screens a pack leaves out come from there, and the project's
  // tileset that a pack's maps are held to.
  std::filesystem::path game_levels;
  // The pack's own directory, set by check_pack.
  std::filesystem::path levels_dir;
};

// Faults and warnings one a line on `err`, what each level's search found and a summary on `out`.
// Returns 0 when there is nothing to say, 1 for warnings only, 2 for faults.
int check_pack(const std::filesystem::path& dir, const CheckSettings& settings, std::ostream& out,
               std::ostream& err);

}  // namespace nearsight::sim
