#pragma once
// Routes: a level's way from its entry to its flag, written in the route language
// (route_script.hpp), turned into the stick samples a person would give to walk it. The samples
// are worked out frame by frame on the real core, so what comes out replays exactly.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "flow/layout.hpp"
#include "flow/sprites.hpp"
#include "route/route_script.hpp"

namespace nearsight::route {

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

// A route that could not be followed; the message names the route's file and line. It keeps the
// furthest try, to be replayed and looked at.
class FollowError : public RouteError {
 public:
  explicit FollowError(const std::string& what, Solution furthest = {})
      : RouteError(what), furthest_(std::move(furthest)) {}
  [[nodiscard]] const Solution& furthest() const { return furthest_; }

 private:
  Solution furthest_;
};

// Follows `steps` in room `room_index`, started as the runner's `--room` starts it (pad 0 steers).
// Throws FollowError when a block cannot pass, the player is stuck, or the route ends before a
// flag.
Solution follow_route(const RoomSequence& rooms, const SpriteCatalog& sprites, int room_index,
                      const std::vector<RouteStep>& steps, std::string_view name);

// The solution as the runner's pad script: a line whenever the stick changes.
std::string input_script(const Solution& solution, std::string_view heading);

}  // namespace nearsight::route
