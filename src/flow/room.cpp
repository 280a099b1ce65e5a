#include "flow/room.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace nearsight {

void Instance::draw(Room& room) { room.draw_sprite(*this); }

namespace {
// A kind with no more members than this is walked in its list; a larger one is looked up near
// the box.
constexpr std::size_t kFewMembers = 8;
}  // namespace

Instance* Room::first_overlap(const Box& box, KindMask kinds, const Instance* leave_out) {
  ++overlap_tests_;
  const auto matches = [&](const Instance* inst) {
    return inst != leave_out && inst->alive() && inst->is(kinds) && box.overlaps(inst->box());
  };
  Instance* found = nullptr;
  const auto* members = kind_members(kinds);
  if (members != nullptr && members->size() <= kFewMembers) {
    const auto it = std::find_if(members->begin(), members->end(), matches);
    if (it != members->end()) found = *it;
  } else {
    // The first in layout order is the one with the lowest id.
    int best = std::numeric_limits<int>::max();
    grid_.visit(box, [&](int id) {
      if (id >= best) return;
      const Instance* inst = by_id_[static_cast<std::size_t>(id)];
      if (inst != nullptr && inst != updating_ && matches(inst)) best = id;
    });
    if (updating_ != nullptr && updating_->id() < best && matches(updating_)) {
      best = updating_->id();
    }
    if (best != std::numeric_limits<int>::max()) found = by_id_[static_cast<std::size_t>(best)];
  }
  if (checking_ && found != linear_first_overlap(box, kinds, leave_out)) ++query_mismatches_;
  return found;
}

Instance* Room::linear_first_overlap(const Box& box, KindMask kinds, const Instance* leave_out) {
  for (const auto& inst : instances_) {
    if (inst.get() != leave_out && inst->alive() && inst->is(kinds) && box.overlaps(inst->box())) {
      return inst.get();
    }
  }
  return nullptr;
}

Instance* Room::first(KindMask kinds) const {
  if (const auto* members = kind_members(kinds)) {
    for (Instance* inst : *members) {
      if (inst->alive()) return inst;
    }
    return nullptr;
  }
  for (const auto& inst : instances_) {
    if (inst->alive() && inst->is(kinds)) return inst.get();
  }
  return nullptr;
}

double Room::player_distance(const Instance& asking) {
  ++distance_queries_;
  double nearest = kUnbounded;
  const Box mine = asking.box();
  for (const Instance* player : players()) {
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

void Room::set_sprite(Instance& inst, SpriteId sprite) {
  const SpriteInfo& info = sprites_.info(sprite);
  inst.set_sprite(sprite, info.width, info.height);
  moved(inst);
}

}  // namespace nearsight
