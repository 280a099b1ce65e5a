#pragma once
// The route language, read by the route tool (a level's way from its entry to its flag) and by
// the demo tool (the title demo's run through its maze). A route is a walk of the player, or of
// the demo's runner, given a step a line; `#` starts a comment:
//
//   to X Y             walk until the top-left corner stands at (X, Y): each frame each axis
//                      moves as far toward it as it can, up to the full stride of 11 pixels
//   steer X Y [SPEED]  walk there as a thumb steers: straight at it, the longer axis SPEED
//                      pixels a frame (1 to 11, default 11) and the other in proportion, speeding
//                      up by 3 pixels a frame from a standstill or a turn, arriving exactly
//   cell C R           `to` the player standing in the middle of cell (column C, row R)
//   go C R             walk to the middle of cell (C, R) by the shortest way through cells free
//                      of solids as the room stands when the step begins, cell middle to cell
//                      middle, as `to` walks; hazards are not avoided (they move: time the way past
//                      them with `safe`)
//   wait N             stand still N frames
//   safe [MAX]         the steps from here to the next `safe` (or the end) form a block that
//                      begins with the least wait, 0 to MAX frames (default 240), after which it
//                      runs through without the room restarting: timing a dash past patrolling
//                      spikes or a creeper
//
// Both tools follow every step alike, frame by frame on the real core, but for two that the demo
// tool refuses: `wait`, since every row of the demo's route moves its runner, and `safe`, since
// the demo's runner may never restart its room.

#include <filesystem>
#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace nearsight {
class Instance;
class Room;
}  // namespace nearsight

namespace nearsight::route {

inline constexpr int kCell = 32;
// A player is centred in its cell by the level tool.
inline constexpr int kPlayerInset = (kCell - 24) / 2;
// The most an axis moves in a frame, at full deflection.
inline constexpr int kStride = 11;
// How much faster a steered walk goes each frame until it reaches its speed.
inline constexpr int kAcceleration = 3;
// The bounds of a route's numbers: far beyond any room, and well inside an int's arithmetic.
inline constexpr int kMaxCoordinate = 100000;
inline constexpr int kMaxCellIndex = kMaxCoordinate / kCell;
inline constexpr int kMaxFrames = 100000;
inline constexpr int kDefaultLongestWait = 240;

struct RouteStep {
  enum class Kind { to, steer, go, wait, safe };
  Kind kind = Kind::to;
  int x = 0;  // to, steer: the target top-left corner; go: the target cell
  int y = 0;
  int speed = kStride;  // steer: the pixels a frame on the longer axis
  int frames = 0;       // wait: frames to stand; safe: the longest wait tried
  int line = 0;
};

// A fault in a route's text; the message names the route's file and line.
class RouteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a route; `name` is its file's name, for the messages. Throws RouteError.
std::vector<RouteStep> parse_route(std::istream& in, std::string_view name);
std::vector<RouteStep> read_route(const std::filesystem::path& file);

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// The move on each axis, in pixels, for one frame of a `to` or `steer` step, the walker's
// top-left corner standing at `here` and its last frame's move having been `last`.
Point next_move(const RouteStep& step, Point here, Point last);

// What a `go` step to cell (column, row) walks: the `to` steps from cell middle to cell middle
// on the shortest way from the walker's cell through cells that no solid overlaps now, straight
// runs merged into one step, each with the `go` step's line. Empty when there is no way.
std::vector<RouteStep> way_to(Room& room, const Instance& walker, int column, int row, int line);

}  // namespace nearsight::route
