#include "flow/room.hpp"

#include <algorithm>
#include <cmath>

namespace nearsight {

void Instance::draw(Room& room) { room.draw_sprite(*this); }

Instance* Room::first_overlap(const Box& box, KindMask kinds, const Instance* leave_out) {
  ++overlap_tests_;
  for (const auto& inst : instances_) {
    if (inst.get() != leave_out && inst->alive() && inst->is(kinds) && box.overlaps(inst->box())) {
      return inst.get();
    }
  }
  return nullptr;
}

Instance* Room::first(KindMask kinds) const {
  for (const auto& inst : instances_) {
    if (inst->alive() && inst->is(kinds)) return inst.get();
  }
  return nullptr;
}

double Room::player_distance(const Instance& asking) {
  ++distance_queries_;
  double nearest = kUnbounded;
  const Box mine = asking.box();
  for (const Instance* player : players_) {
    if (player->alive()) nearest = std::min(nearest, box_distance(mine, player->box()));
  }
  return nearest;
}

void Room::request_room(std::string_view name) {
  for (std::size_t i = 0; i < rooms_.size(); ++i) {
    if (rooms_[i].name == name) {
      request_ = {RoomRequest::Type::named, static_cast<int>(i)};
      return;
    }
  }
}

PadState Room::pad(int index) const {
  PadState state = platform_.pads.pad(index);
  const auto clamp_stick = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -1.0, 1.0); };
  state.lh = clamp_stick(state.lh);
  state.ly = clamp_stick(state.ly);
  return state;
}

void Room::set_sprite(Instance& inst, SpriteId sprite) const {
  const SpriteInfo& info = sprites_.info(sprite);
  inst.set_sprite(sprite, info.width, info.height);
}

}  // namespace nearsight
