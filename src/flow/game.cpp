#include "flow/game.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace nearsight {

namespace {

class ParameterSetter final : public FieldVisitor {
 public:
  explicit ParameterSetter(const Parameter& parameter) : parameter_(parameter) {}
  void field(std::string_view name, int& value) override {
    if (name == parameter_.field) value = static_cast<int>(whole(std::numeric_limits<int>::max()));
  }
  void field(std::string_view name, std::int64_t& value) override {
    if (name == parameter_.field) value = whole(std::numeric_limits<std::int32_t>::max());
  }
  void field(std::string_view name, double& value) override {
    if (name == parameter_.field) {
      value = parameter_.value;
      found_ = true;
    }
  }
  [[nodiscard]] bool found() const { return found_; }

 private:
  // Whole fields take the value rounded and clamped to what they can hold.
  std::int64_t whole(std::int64_t limit) {
    found_ = true;
    const double v =
        std::clamp(parameter_.value, -static_cast<double>(limit), static_cast<double>(limit));
    return std::llround(v);
  }
  const Parameter& parameter_;
  bool found_ = false;
};

}  // namespace

bool apply_parameter(Instance& inst, const Parameter& parameter) {
  ParameterSetter setter(parameter);
  inst.visit_fields(setter);
  return setter.found();
}

Game::Game(const RoomSequence& rooms, const SpriteCatalog& sprites, Platform platform)
    : room_(rooms, sprites, platform, shared_) {
  shared_.T = platform.clock.now();
}

void Game::start(int index) { enter(index); }

void Game::enter(int index) {
  const int count = static_cast<int>(room_.rooms_.size());
  room_.index_ = (index >= 0 && index < count) ? index : 0;
  room_.request_ = {};
  room_.overlap_tests_ = 0;
  room_.distance_queries_ = 0;
  room_.players_.clear();
  room_.instances_.clear();
  const RoomLayout& layout = room_.layout();
  room_.instances_.reserve(layout.instances.size());
  // Layout order; each instance is in the room before the next is created, so a creation sees
  // the instances placed before it (the demo runner reads the pad number the title set).
  for (std::size_t i = 0; i < layout.instances.size(); ++i) {
    const PlacedInstance& placed = layout.instances[i];
    if (placed.type == nullptr) continue;
    auto inst = placed.type->make();
    inst->set_id(static_cast<int>(i));
    inst->x = placed.x;
    inst->y = placed.y;
    if (inst->has_sprite()) {
      if (auto sprite = room_.sprite_id(inst->obj())) room_.set_sprite(*inst, *sprite);
    }
    Instance& created = *inst;
    if (created.is(kPlayer)) room_.players_.push_back(&created);
    room_.instances_.push_back(std::move(inst));
    created.create(room_);
    for (const Parameter& parameter : placed.parameters) apply_parameter(created, parameter);
  }
}

void Game::run_frame() {
  room_.request_ = {};
  auto& instances = room_.instances_;
  // Nothing adds instances during a frame, so indices stay valid while handlers run.
  for (std::size_t i = 0; i < instances.size(); ++i) {
    Instance& inst = *instances[i];
    if (inst.alive()) inst.update(room_);
  }
  for (std::size_t i = 0; i < instances.size(); ++i) {
    Instance& toucher = *instances[i];
    const KindMask touched = toucher.touches();
    if (touched == 0) continue;
    for (std::size_t j = 0; j < instances.size() && toucher.alive(); ++j) {
      Instance& other = *instances[j];
      if (j != i && other.alive() && other.is(touched) && toucher.box().overlaps(other.box())) {
        toucher.touch(room_, other);
      }
    }
  }
  for (std::size_t i = 0; i < instances.size(); ++i) {
    Instance& inst = *instances[i];
    if (inst.alive()) inst.draw(room_);
  }
}

void Game::end_frame() {
  // Players first: sweeping the room destroys the removed instances that they may point at.
  auto& players = room_.players_;
  players.erase(std::remove_if(players.begin(), players.end(),
                               [](const Instance* player) { return !player->alive(); }),
                players.end());
  auto& instances = room_.instances_;
  instances.erase(std::remove_if(instances.begin(), instances.end(),
                                 [](const auto& inst) { return !inst->alive(); }),
                  instances.end());
  const RoomRequest request = room_.request_;
  switch (request.type) {
    case RoomRequest::Type::none: return;
    case RoomRequest::Type::restart: enter(room_.index_); return;
    case RoomRequest::Type::next:
      enter(room_.index_ + 1 < static_cast<int>(room_.rooms_.size()) ? room_.index_ + 1 : 0);
      return;
    case RoomRequest::Type::named: enter(request.room); return;
  }
}

}  // namespace nearsight
