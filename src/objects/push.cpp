/*
 * For each axis one overlap test decides for all players at once: a step of 4 moves them 5 pixels,
 * and one of -4 moves them -5.
 */
#include "objects/push.hpp"

#include "flow/room.hpp"

namespace nearsight {

void push_players(Room& room, const Box& pusher, int x_sp, int y_sp) {
  if (room.overlaps(pusher.shifted(x_sp, 0), kPlayer)) {
    room.for_each(kPlayer, [&](Instance& player) {
      player.x = shifted_coordinate(player.x, x_sp + sign(x_sp));
      room.moved(player);
    });
  }
  if (room.overlaps(pusher.shifted(0, y_sp), kPlayer)) {
    room.for_each(kPlayer, [&](Instance& player) {
      player.y = shifted_coordinate(player.y, y_sp + sign(y_sp));
      room.moved(player);
    });
  }
}

}  // namespace nearsight
