#pragma once
// A level room as its still things make it, for the level check: the walls, the locks and the
// still hazards as maps of the pixels they cover, the boxes a flag or a key takes on its way,
// and the player's ways through the still walls, one pixel step at a time.
//
// The player moves by the blocked axis move, at most 11 pixels an axis a frame, and every solid
// is at least 32 pixels across and the player 24: no move passes over a solid, and a move that
// a solid stops ends flush against it, on a pixel the player could have stepped to one at a
// time. So the places the player can reach among the still walls are exactly those joined to
// its spawn by steps of one pixel through places whose box overlaps no wall; anything that moves
// (patrollers, orbiters, creepers) can only stand in the way more, and a push (at most 7 pixels)
// cannot carry the player over a wall. What cannot be reached so cannot be reached at all.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "flow/box.hpp"
#include "flow/room.hpp"

namespace nearsight::sim {

// Which pixels of an area a set of boxes covers, answered for any box in a few reads.
class PixelMap {
 public:
  PixelMap() = default;
  // `outside`: what the pixels beyond the area count as.
  PixelMap(const Box& area, bool outside);
  void cover(const Box& box);
  // After the last cover, before the first question.
  void finish();
  [[nodiscard]] bool any(const Box& box) const;
  [[nodiscard]] bool empty() const { return covered_ == 0; }

 private:
  Box area_;
  bool outside_ = false;
  std::vector<std::uint8_t> pixels_;  // while covering
  std::vector<std::int32_t> sums_;    // (w + 1) x (h + 1) prefix sums once finished
  std::int64_t covered_ = 0;
};

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// Every box a key or a flag takes: one for a still one, its loop's for an orbiting one.
struct Pickup {
  const Instance* inst = nullptr;
  Point placed;
  bool orbiting = false;
  std::vector<Box> boxes;
};

struct StillRoom {
  Box room;     // the room's own pixels
  Box area;     // the pixels looked at: the room and a margin around it
  Point spawn;  // the first player's, where the room places it
  int player_w = 0;
  int player_h = 0;
  PixelMap walls;    // solids that never move and never open
  PixelMap locks;    // locked walls that never move: they open once every key is taken
  PixelMap hazards;  // hazards that never move
  std::vector<Pickup> flags;
  std::vector<Pickup> keys;
  bool locked = false;  // any locked wall, still or orbiting
  bool moving = false;  // anything moves by itself or chases: patrollers, orbiters, creepers
  bool creepers = false;
};

// Pixels of margin around the room that the check follows the player into: enough for the
// player to be wholly outside it.
inline constexpr int kAreaMargin = 64;
// Rooms with more places for the player than this are not looked over pixel by pixel.
inline constexpr std::int64_t kMostPlaces = 24'000'000;

// The room as `room` stands (just entered, its first player at its spawn). None when the room
// has no player or is too large to look over.
std::optional<StillRoom> still_room(Room& room);

// The player's places (its top-left corners with its box in the area), numbered.
class Places {
 public:
  explicit Places(const StillRoom& still);
  [[nodiscard]] std::int64_t count() const { return static_cast<std::int64_t>(columns_) * rows_; }
  [[nodiscard]] bool inside(Point p) const {
    return p.x >= x0_ && p.y >= y0_ && p.x < x0_ + columns_ && p.y < y0_ + rows_;
  }
  [[nodiscard]] std::size_t index(Point p) const {
    return static_cast<std::size_t>(p.y - y0_) * static_cast<std::size_t>(columns_) +
           static_cast<std::size_t>(p.x - x0_);
  }
  [[nodiscard]] Point at(std::size_t index) const {
    return {x0_ + static_cast<int>(index % static_cast<std::size_t>(columns_)),
            y0_ + static_cast<int>(index / static_cast<std::size_t>(columns_))};
  }

 private:
  int x0_ = 0;
  int y0_ = 0;
  int columns_ = 0;
  int rows_ = 0;
};

// Moves and tests of the player among the still walls, with the locks standing or open.
class StillMoves {
 public:
  StillMoves(const StillRoom& still, bool locks_open) : still_(still), locks_open_(locks_open) {}
  [[nodiscard]] Box box_at(Point p) const { return {p.x, p.y, still_.player_w, still_.player_h}; }
  [[nodiscard]] bool blocked(const Box& box) const {
    return still_.walls.any(box) || (!locks_open_ && still_.locks.any(box));
  }
  [[nodiscard]] bool deadly(Point p) const;
  // Free to stand on and live: no wall under its box, no hazard under its box shrunk by 2.
  [[nodiscard]] bool open(Point p) const { return !blocked(box_at(p)) && !deadly(p); }
  // The blocked axis move of (dx, dy) from `p`, horizontal first.
  [[nodiscard]] Point move(Point p, int dx, int dy) const;
  [[nodiscard]] const StillRoom& still() const { return still_; }

 private:
  const StillRoom& still_;
  bool locks_open_;
};

inline constexpr std::int32_t kNoWay = -1;

// Pixel steps from every place to the nearest place where the player's box overlaps one of
// `goals`, through open places; kNoWay where none leads. Goals that lie on a wall or a hazard are
// reached from beside them: the player's box need only overlap.
std::vector<std::int32_t> steps_to(const StillMoves& moves, const Places& places,
                                   const std::vector<Box>& goals);

// Pixel steps from `from` to every place, through open places.
std::vector<std::int32_t> steps_from(const StillMoves& moves, const Places& places, Point from);

// The nearest a set of places comes to a goal's boxes (pixels between boxes), and where.
struct Nearest {
  Point at;
  double gap = 0.0;
};
Nearest nearest_to(const StillMoves& moves, const Places& places,
                   const std::vector<std::int32_t>& reached, const std::vector<Box>& goals);

// Whether a place reached (in `reached`) has the player's box overlap one of `goals`.
bool touches(const StillMoves& moves, const Places& places,
             const std::vector<std::int32_t>& reached, const std::vector<Box>& goals);

}  // namespace nearsight::sim
