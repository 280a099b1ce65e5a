#pragma once
// Made-up rooms of any size, for measuring how the cost of a frame grows with the number of
// instances: a walled room with pillars in every other cell of every other row, patrolling spikes
// and moving blocks in the open rows, creepers in the gaps, orbiting walls sweeping through
// them, and a player walking up and down a clear row along the bottom.

#include <cstdint>

#include "flow/frame_input.hpp"
#include "flow/layout.hpp"
#include "flow/object_type.hpp"

namespace nearsight {

struct SyntheticRoom {
  RoomLayout layout;
  int walls = 0;   // plain walls, the border included
  int movers = 0;  // spikes, moving blocks, creepers and orbiting walls
};

// A room with exactly `walls` plain walls (at least 200) and one mover of each of spike, moving
// block and creeper for every hundred walls, one orbiting wall for every thousand.
SyntheticRoom synthetic_room(const ObjectRegistry& objects, int walls);

// The player's stick in frame `frame` (from 1): right for 200 frames, then left for 200, so that
// it walks its row from end to end and back, never stopping long.
PadState synthetic_stick(std::int64_t frame);

}  // namespace nearsight
