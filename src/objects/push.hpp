#pragma once
// The push of a moving solid (an orbiting wall, a moving block): where its box shifted by its
// step would overlap a player, every player moves by that step and one pixel more, axis by axis,
// horizontal first, the vertical test seeing where the first push left the players. Nothing
// tests where they land: a player pushed into a solid is crushed on its next update.

#include "flow/box.hpp"

namespace nearsight {

class Room;

void push_players(Room& room, const Box& pusher, int x_sp, int y_sp);

}  // namespace nearsight
