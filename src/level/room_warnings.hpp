#pragma once
// Rooms that load but that a run cannot go on from, and orbiters that walls hide. The rules
// allow such rooms (the boot room's sequence is data, and a room without a player is a case the
// game handles), so they are not refused; but an author wants to hear of them, and the game
// and the runner say them as warnings when they load the levels.

#include <string>
#include <vector>

#include "flow/layout.hpp"

namespace nearsight {

// One line a finding, naming the room and what it lacks, after what the loading of its map warned
// of (its `warnings`):
// - a room that nothing in it can move the run on from: no boot screen (`romobj`), no pad scan
//   (`startobj`, `timerObj`) and not both a player and a flag. It is told by its place in the
//   sequence: the first is the boot room, the second the title, the last the completion room,
//   the others levels; a room holding a player or a flag is a level wherever it is;
// - an orbiting key or flag that comes before a wall in the layout: walls are drawn in layout
//   order, so every wall after it covers it as its loop passes under them.
std::vector<std::string> room_warnings(const RoomSequence& rooms);

}  // namespace nearsight
