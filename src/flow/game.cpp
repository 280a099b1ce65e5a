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
  room_.removals_ = false;
  room_.overlap_tests_ = 0;
  room_.distance_queries_ = 0;
  for (auto& members : room_.kinds_) members.clear();
  room_.instances_.clear();
  const RoomLayout& layout = room_.layout();
  room_.instances_.reserve(layout.instances.size());
  room_.by_id_.assign(layout.instances.size(), nullptr);
  room_.grid_.reset(layout.width, layout.height, layout.instances.size());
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
    room_.by_id_[i] = &created;
    for (int kind = 0; kind < kKindCount; ++kind) {
      if (created.is(kind_bit(static_cast<Kind>(kind)))) {
        room_.kinds_[static_cast<std::size_t>(kind)].push_back(&created);
      }
    }
    room_.instances_.push_back(std::move(inst));
    created.create(room_);
    for (const Parameter& parameter : placed.parameters) apply_parameter(created, parameter);
    room_.moved(created);
  }
}

void Game::run_frame() {
  room_.request_ = {};
  auto& instances = room_.instances_;
  // Nothing adds instances during a frame, so indices stay valid while handlers run.
  for (std::size_t i = 0; i < instances.size(); ++i) {
    Instance& inst = *instances[i];
    if (!inst.alive()) continue;
    room_.updating_ = &inst;
    inst.update(room_);
    room_.updating_ = nullptr;
    room_.moved(inst);
    if (!inst.alive()) room_.removals_ = true;
  }
  for (std::size_t i = 0; i < instances.size(); ++i) {
    Instance& toucher = *instances[i];
    const KindMask touched = toucher.touches();
    if (touched == 0) continue;
    const auto touch = [&](Instance& other) {
      if (&other != &toucher && other.alive() && other.is(touched) &&
          toucher.box().overlaps(other.box())) {
        toucher.touch(room_, other);
        room_.moved(toucher);
        room_.moved(other);
        if (!toucher.alive() || !other.alive()) room_.removals_ = true;
      }
    };
    // Layout order either way: a kind's list is in it.
    if (const auto* members = room_.kind_members(touched)) {
      for (std::size_t j = 0; j < members->size() && toucher.alive(); ++j) touch(*(*members)[j]);
    } else {
      for (std::size_t j = 0; j < instances.size() && toucher.alive(); ++j) touch(*instances[j]);
    }
  }
  for (std::size_t i = 0; i < instances.size(); ++i) {
    Instance& inst = *instances[i];
    if (inst.alive()) inst.draw(room_);
  }
}

void Game::end_frame() {
  if (room_.removals_) sweep();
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

void Game::sweep() {
  // The kind lists and the index first: sweeping the room destroys the removed instances that
  // they point at.
  const auto dead = [](const Instance* inst) { return !inst->alive(); };
  for (auto& members : room_.kinds_) {
    members.erase(std::remove_if(members.begin(), members.end(), dead), members.end());
  }
  auto& instances = room_.instances_;
  for (const auto& inst : instances) {
    if (inst->alive()) continue;
    room_.grid_.forget(inst->id());
    room_.by_id_[static_cast<std::size_t>(inst->id())] = nullptr;
  }
  instances.erase(std::remove_if(instances.begin(), instances.end(),
                                 [&](const auto& inst) { return dead(inst.get()); }),
                  instances.end());
  room_.removals_ = false;
}

}  // namespace nearsight
