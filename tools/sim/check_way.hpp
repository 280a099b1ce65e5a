#pragma once
// The level check's search for a way through a room: frame by frame on the game's own stepper,
// with the room's own movers moving as they do in play, from the player's spawn to the flag
// (every key first where the flag lies behind the locks), or for a title's demo to the far end
// of its maze. What it finds is a list of stick samples, which the runner's `--input` replays.
//
// The search keeps, frame by frame, a few hundred of the room's states: each is stepped with a
// handful of sticks (the best move among the still walls toward the goal, a careful short one,
// the eight full strides and standing still), every state in which the room restarts is dropped,
// states met before are dropped, and those nearest the goal by the still walls' pixel steps go
// on, no two too close to each other. It is not exhaustive: where it finds no way within its
// budget it says so, and that proves nothing either way.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "flow/layout.hpp"
#include "flow/sprites.hpp"
#include "pad_script/pad_script.hpp"
#include "pad_script/script_clock.hpp"
#include "sim/check_map.hpp"

namespace nearsight::sim {

// One frame's left stick, in hundredths.
struct Stick {
  int lh = 0;
  int ly = 0;
  friend bool operator==(const Stick&, const Stick&) = default;
};

// The stick, in hundredths, that moves an axis by `pixels` (-11 to 11) at the player's speed:
// the smallest deflection beyond the dead zone that rounds to it, and 1 for the full stride.
int stick_for(int pixels);

struct SearchBudget {
  // Frames stepped in all, every state tried with every stick counting one.
  std::int64_t frames = 10'000'000;
  // The longest way looked for, in frames of play.
  std::int64_t longest = 20'000;
  // Seconds, at most: a room of many movers steps fewer frames a second.
  double seconds = 120.0;
};

struct Search {
  enum class Outcome { found, gave_up };
  Outcome outcome = Outcome::gave_up;
  std::vector<Stick> way;           // found: frame 1 first; the last is the frame that ends it
  std::int64_t frames_tried = 0;    // frames stepped
  double seconds = 0.0;             // how long the search took
  Point furthest;                   // gave up: where the state nearest the goal stood
  std::int64_t furthest_steps = 0;  // and how many pixel steps it had still to go
};

// What the search goes for.
struct SearchGoal {
  enum class Kind { flag, place };
  Kind kind = Kind::flag;
  Point place;  // Kind::place: the player's top-left corner to stand on
};

// Searches room `room_index` of `rooms` as the runner's `--room` starts it (pad 0 steers).
// `still` is that room's still walls, as still_room gives them on entry.
Search search_way(const RoomSequence& rooms, const SpriteCatalog& sprites, int room_index,
                  const StillRoom& still, const SearchGoal& goal, const SearchBudget& budget);

// The way as the runner's pad script, pad 0's stick from frame 1 on, a line at every change,
// with `heading` as its first comment.
std::vector<InputLine> way_lines(const std::vector<Stick>& way);
std::string way_script(const std::vector<Stick>& way, std::string_view heading);

// What the game makes of a pad script in room `room_index`, run as the runner's `--room` runs it:
// the frame whose request leaves the room for the next, or restarts it, if any within `frames`.
struct Replay {
  std::int64_t next_at = 0;     // 0: never
  std::int64_t restart_at = 0;  // 0: never
};
Replay replay(const RoomSequence& rooms, const SpriteCatalog& sprites, int room_index,
              const std::vector<InputLine>& lines, std::int64_t frames);

}  // namespace nearsight::sim
