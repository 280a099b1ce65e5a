#pragma once
// Routes: a level's way from its entry to its flag, written as waypoints and waits, turned into
// the stick samples a person would give to walk it. The samples are worked out frame by frame on
// the real core, so what comes out replays exactly.
//
// A route file holds one step a line; `#` starts a comment:
//   to X Y        walk until the player's top-left corner stands at (X, Y): each frame each axis
//                 moves as far toward it as it can, up to the full stride of 11 pixels
//   cell C R      the same for the player standing in the middle of cell (column C, row R)
//   go C R        walk to the middle of cell (C, R) by the shortest way through cells free of
//                 solids as the room stands when the step begins, cell middle to cell middle;
//                 hazards are not avoided (they move: time the way past them with `safe`)
//   wait N        stand still N frames
//   safe [MAX]    the steps from here to the next `safe` (or the end) form a block that begins with
//                 the least wait, 0 to MAX frames (default 240), after which it runs through
//                 without the room restarting: timing a dash past patrolling spikes or a creeper

#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "flow/layout.hpp"
#include "flow/sprites.hpp"

namespace nearsight::route {

struct RouteStep {
  enum class Kind { to, go, wait, safe };
  Kind kind = Kind::to;
  int x = 0;  // to: the target top-left corner; go: the target cell
  int y = 0;
  int frames = 0;  // wait: frames to stand; safe: the longest wait tried
  int line = 0;
};

// Throws RouteError.
std::vector<RouteStep> parse_route(std::istream& in, std::string_view name);

// One frame's left stick, in hundredths.
struct StickSample {
  int lh = 0;
  int ly = 0;
  friend bool operator==(const StickSample&, const StickSample&) = default;
};

// The sample, in hundredths, that moves an axis by `pixels` (-11 to 11) at the player's speed:
// the smallest deflection outside the dead zone that rounds to it, and the full 1 for a stride.
int sample_for(int pixels);

struct Solution {
  std::vector<StickSample> samples;  // frame 1 first; the last is the frame the flag is reached
};

// A fault in a route or in following it; the message names the route's file and line. A route
// that could not be followed keeps its furthest try, to be replayed and looked at.
class RouteError : public std::runtime_error {
 public:
  explicit RouteError(const std::string& what, Solution furthest = {})
      : std::runtime_error(what), furthest_(std::move(furthest)) {}
  [[nodiscard]] const Solution& furthest() const { return furthest_; }

 private:
  Solution furthest_;
};

// Follows `steps` in room `room_index`, started as the runner's `--room` starts it (pad 0 steers).
// Throws RouteError when a block cannot pass, the player is stuck, or the route ends before a
// flag.
Solution follow_route(const RoomSequence& rooms, const SpriteCatalog& sprites, int room_index,
                      const std::vector<RouteStep>& steps, std::string_view name);

// The solution as the runner's pad script: a line whenever the stick changes.
std::string input_script(const Solution& solution, std::string_view heading);

}  // namespace nearsight::route
