#include "support/synthetic_room.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace nearsight {

namespace {

constexpr int kCell = 32;
// An orbiting wall's loop, 692 pixels and a wall across: it must fit between the room's border
// and the movers' rows must stay clear of the player's.
constexpr int kOrbitLeft = 349;
constexpr int kOrbitRight = 375;
constexpr int kOrbitDown = 724;
// The rows above the player's that no mover enters.
constexpr int kPlayerBand = 8;

struct Size {
  int columns;
  int rows;
};

// The border, and a wall along the top of the player's row that seals it off from the movers
// (a creeper pushed out of its gap by an orbiting wall would otherwise come for the player).
int border_walls(Size s) { return 2 * s.columns + 2 * (s.rows - 2) + (s.columns - 2); }
// Pillars stand in the even columns and rows inside the border, short of the cells next to it
// and above the sealing wall.
int pillar_columns(Size s) { return (s.columns - 3) / 2; }
int pillar_rows(Size s) { return (s.rows - 5) / 2; }
int capacity(Size s) { return border_walls(s) + pillar_columns(s) * pillar_rows(s); }

// The smallest room of 16:10 with room for `walls`; an odd number of rows, so that the player's
// row next to the bottom border is an open one.
Size size_for(int walls) {
  for (int rows = 35;; rows += 2) {
    const Size s{std::max(26, static_cast<int>(std::lround(rows * 1.6))), rows};
    if (capacity(s) >= walls) return s;
  }
}

// A fixed sequence of numbers, so that every room of a size is the same.
class Numbers {
 public:
  int below(int n) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((state_ >> 33) % static_cast<unsigned long long>(n));
  }

 private:
  unsigned long long state_ = 88172645463325252ULL;
};

}  // namespace

SyntheticRoom synthetic_room(const ObjectRegistry& objects, int walls) {
  if (walls < 200) throw std::invalid_argument("a synthetic room has at least 200 walls");
  const auto type = [&](const char* name) {
    const ObjectType* found = objects.find(name);
    if (found == nullptr) throw std::logic_error("the game has no object for the synthetic room");
    return found;
  };
  const Size s = size_for(walls);
  SyntheticRoom room;
  room.layout.name = "synthetic";
  room.layout.width = s.columns * kCell;
  room.layout.height = s.rows * kCell;
  auto& placed = room.layout.instances;
  const auto place = [&](const ObjectType* what, int column, int row) {
    placed.push_back({what, column * kCell, row * kCell, {}, std::nullopt});
  };

  const ObjectType* wall = type("wall_obj");
  for (int c = 0; c < s.columns; ++c) {
    place(wall, c, 0);
    place(wall, c, s.rows - 1);
  }
  for (int r = 1; r < s.rows - 1; ++r) {
    place(wall, 0, r);
    place(wall, s.columns - 1, r);
  }
  for (int c = 1; c < s.columns - 1; ++c) place(wall, c, s.rows - 3);
  room.walls = border_walls(s);
  for (int r = 2; r <= s.rows - 5 && room.walls < walls; r += 2) {
    for (int c = 2; c <= s.columns - 3 && room.walls < walls; c += 2) {
      place(wall, c, r);
      ++room.walls;
    }
  }

  // Spikes and blocks patrol the open rows above the player's band, each in a cell of its own;
  // creepers wait in the gaps between pillars, where the patrollers do not pass.
  Numbers numbers;
  const int open_rows = (s.rows - 2 - kPlayerBand) / 2;
  const int open_columns = (s.columns - 2) / 2;
  std::vector<bool> taken(static_cast<std::size_t>(s.columns * s.rows), false);
  const auto free_cell = [&](int row_parity) {
    for (;;) {
      const int c = 1 + 2 * numbers.below(open_columns);
      const int r = row_parity + 2 * numbers.below(open_rows);
      const auto at = static_cast<std::size_t>(r * s.columns + c);
      if (r < 1 || taken[at]) continue;
      taken[at] = true;
      return std::pair{c, r};
    }
  };
  const int per_kind = walls / 100;
  for (const char* name : {"spike_obj", "movingblock"}) {
    for (int i = 0; i < per_kind; ++i) {
      const auto [c, r] = free_cell(1);
      place(type(name), c, r);
    }
  }
  for (int i = 0; i < per_kind; ++i) {
    const auto [c, r] = free_cell(2);
    place(type("creeper"), c, r);
  }
  // Orbiting walls, their loops inside the room and above the player's band.
  const int lowest = (s.rows - 1 - kPlayerBand) * kCell - kOrbitDown - kCell;
  const int rightmost = room.layout.width - kOrbitRight - 2 * kCell;
  for (int i = 0; i < walls / 1000; ++i) {
    const int x = kOrbitLeft + kCell + numbers.below(rightmost - kOrbitLeft - kCell);
    const int y = kCell + numbers.below(lowest - kCell);
    placed.push_back({type("wall_obj_orb"), x, y, {}, std::nullopt});
  }
  room.movers = 3 * per_kind + walls / 1000;

  placed.push_back({type("pl"), kCell + 4, (s.rows - 2) * kCell + 4, {}, std::nullopt});
  return room;
}

PadState synthetic_stick(std::int64_t frame) {
  PadState state;
  state.lh = ((frame - 1) / 200) % 2 == 0 ? 1.0 : -1.0;
  return state;
}

}  // namespace nearsight
