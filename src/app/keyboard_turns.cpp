#include "app/keyboard_turns.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "adapters/sdl/sdl_pads.hpp"
#include "flow/player.hpp"

namespace nearsight {

namespace {

// A stick value that the game turns into exactly `pixels` (1 to 11), clear of the dead zone and
// of a half pixel either way.
double stick_for(int pixels) {
  return std::min(1.0, (static_cast<double>(pixels) + 0.2) / Player::kSpeed);
}

// The box moved `along` across the pressed axis and then `depth` pixels the way pressed, swept:
// every place between.
Box swept(const Box& box, bool pressed_vertical, int along, int way, int depth) {
  Box moved = pressed_vertical ? box.shifted(along, 0) : box.shifted(0, along);
  if (pressed_vertical) {
    moved.h += depth;
    if (way < 0) moved.y -= depth;
  } else {
    moved.w += depth;
    if (way < 0) moved.x -= depth;
  }
  return moved;
}

}  // namespace

PadState turn_into_openings(Room& room, const Box& player, const KeyboardKeys& keys,
                            const PadState& pad, int moving) {
  const int h = static_cast<int>(keys.right) - static_cast<int>(keys.left);
  const int v = static_cast<int>(keys.down) - static_cast<int>(keys.up);
  // One axis pressed, the other not: a diagonal slides along the wall by itself.
  if ((h != 0) == (v != 0)) return pad;
  const bool vertical = v != 0;
  const int way = vertical ? v : h;
  const int pace = std::abs(stick_displacement(vertical ? pad.ly : pad.lh, Player::kSpeed));
  if (pace == 0) return pad;
  const Box one_step = vertical ? player.shifted(0, way) : player.shifted(way, 0);
  if (!room.overlaps(one_step, kSolid)) return pad;  // the way is open

  // Along the wall, nearest first, each side until the wall beside the avatar stops it: the first
  // place from which the way pressed is open for the avatar's own depth.
  const int depth = vertical ? player.h : player.w;
  const int first_side = moving != 0 ? moving : -1;
  std::optional<int> found;
  bool open_side[2] = {true, true};
  for (int reach = 1; reach <= kTurnReach && !found; ++reach) {
    for (int s = 0; s < 2 && !found; ++s) {
      if (!open_side[s]) continue;
      const int along = (s == 0 ? first_side : -first_side) * reach;
      const Box beside = vertical ? player.shifted(along, 0) : player.shifted(0, along);
      if (room.overlaps(beside, kSolid)) {
        open_side[s] = false;
        continue;
      }
      if (!room.overlaps(swept(player, vertical, along, way, depth), kSolid)) found = along;
    }
  }
  if (!found) return pad;
  const int step = std::min(std::abs(*found), pace);
  const double sideways = (*found > 0 ? 1.0 : -1.0) * stick_for(step);
  PadState turned = pad;
  (vertical ? turned.lh : turned.ly) = sideways;
  return turned;
}

void ease_key_turns(Room& room, const SdlPads& pads, FrameInput& input) {
  room.for_each(kPlayer, [&](Instance& inst) {
    // The demo runner on the title is steered by its record, not by a pad.
    if (inst.obj() != "pl") return;
    const auto& player = static_cast<const Player&>(inst);
    const int slot = player.active_gamepad;
    const std::optional<KeyboardKeys> keys = pads.steered_by_keys(slot);
    if (!keys || slot < 0 || slot >= kPadCount) return;
    PadSlot& pad = input.pads[static_cast<std::size_t>(slot)];
    if (!pad.connected) return;
    const bool vertical = keys->up != keys->down;
    const int moving = sign(vertical ? player.x_sp : player.y_sp);
    pad.state = turn_into_openings(room, inst.box(), *keys, pad.state, moving);
  });
}

}  // namespace nearsight
