/*
 * Builds the current room from its layout, runs each frame's handlers over it and answers the
 * objects' questions about what is near them. `enter` makes the instances, which `instances_`
 * owns; the kind lists, `by_id_` and the two grids only refer to them, so `sweep` must clear those
 * before it destroys anything. Box queries read a short kind list directly or take candidate ids
 * from the grids, which hold good only while every move is reported through `moved`. Updates,
 * touches, draws and the sweep run in that order, and removed instances stay in the lists,
 * skipped, until the sweep.
 */
#include "flow/room.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "flow/object_type.hpp"

namespace nearsight {

// Defined here because it needs the whole of Room, which instance.hpp only declares.
void Instance::draw(Room& room) { room.services().draw_sprite(*this); }

namespace {

// Given every field of an instance in turn, it writes the one whose name matches the parameter and
// ignores the rest.
class ParameterSetter final : public FieldVisitor {
 public:
  explicit ParameterSetter(const Parameter& parameter) : parameter_(parameter) {}
  void field(std::string_view name, int& value) override {
    if (name == parameter_.field) value = static_cast<int>(whole(std::numeric_limits<int>::max()));
  }
  void field(std::string_view name, std::int64_t& value) override {
    // A 64-bit field too is held to plus or minus 2147483647, a bound that a double represents
    // exactly.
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
    // The clamp comes before the rounding, so the result fits the field: 2.5 gives 3, -2.5 gives
    // -3, and 3e9 gives 2147483647 for either whole type.
    const double v =
        std::clamp(parameter_.value, -static_cast<double>(limit), static_cast<double>(limit));
    return std::llround(v);
  }
  const Parameter& parameter_;
  bool found_ = false;
};

}  // namespace

namespace {

// Every numeric field of an instance in its visiting order, out to a list or back from it.
class FieldSaver final : public FieldVisitor {
 public:
  explicit FieldSaver(std::vector<double>& values) : values_(values) {}
  void field(std::string_view /*name*/, int& value) override { values_.push_back(value); }
  void field(std::string_view /*name*/, std::int64_t& value) override {
    // A double holds whole numbers exactly up to 2^53, so a value within that comes back
    // unchanged.
    values_.push_back(static_cast<double>(value));
  }
  void field(std::string_view /*name*/, double& value) override { values_.push_back(value); }

 private:
  std::vector<double>& values_;
};

// Names are ignored and order alone pairs values with fields, so an object's `visit_fields` must
// visit the same fields in the same order when saving and when loading.
class FieldLoader final : public FieldVisitor {
 public:
  // `at` is the caller's own cursor: `restore` reads x and y through it between the fields that
  // this visitor reads.
  FieldLoader(const std::vector<double>& values, std::size_t& at) : values_(values), at_(at) {}
  void field(std::string_view /*name*/, int& value) override {
    value = static_cast<int>(values_[at_++]);
  }
  void field(std::string_view /*name*/, std::int64_t& value) override {
    value = static_cast<std::int64_t>(values_[at_++]);
  }
  void field(std::string_view /*name*/, double& value) override { value = values_[at_++]; }

 private:
  const std::vector<double>& values_;
  std::size_t& at_;
};

}  // namespace

bool apply_parameter(Instance& inst, const Parameter& parameter) {
  ParameterSetter setter(parameter);
  inst.visit_fields(setter);
  return setter.found();
}

namespace {
// A kind with no more members than this is walked in its list; a larger one is looked up near
// the box.
constexpr std::size_t kFewMembers = 8;
}  // namespace

void Room::enter(int index) {
  const int count = static_cast<int>(rooms_.size());
  index_ = (index >= 0 && index < count) ? index : 0;
  request_ = {};
  removals_ = false;
  updating_ = nullptr;
  // These lists hold bare pointers, so they are emptied before `instances_` destroys what they
  // point at.
  for (auto& members : kinds_) members.clear();
  updaters_.clear();
  touchers_.clear();
  changing_.clear();
  instances_.clear();
  const RoomLayout& here = layout();
  instances_.reserve(here.instances.size());
  // One slot for every placement, even one without a type: if the second of three has none, the
  // ids are 0 and 2 and slot 1 stays null.
  by_id_.assign(here.instances.size(), nullptr);
  for (SpatialIndex& grid : grids_) grid.reset(here.width, here.height, here.instances.size());
  grid_kinds_ = {};
  // Layout order; each instance is in the room before the next is created, so a creation sees
  // the instances placed before it (the demo runner reads the pad number the title set).
  for (std::size_t i = 0; i < here.instances.size(); ++i) {
    const PlacedInstance& placed = here.instances[i];
    if (placed.type == nullptr) continue;
    auto inst = placed.type->make();
    // The id must be set before the sprite, because `set_sprite` already files the instance in its
    // grid under that id.
    inst->set_id(static_cast<int>(i));
    inst->x = placed.x;
    inst->y = placed.y;
    // The sprite comes before `create`, so a creation handler can rely on its box. Without a
    // sprite the box stays 0 by 0 unless a handler sets one.
    if (inst->has_sprite()) {
      if (auto sprite = services_.sprite_id(inst->obj())) set_sprite(*inst, *sprite);
    }
    Instance& created = *inst;
    by_id_[i] = &created;
    // An instance goes into the list of each kind it belongs to: a mask of 5 (sol_obj and
    // wall_obj) puts it in lists 0 and 2.
    for (int kind = 0; kind < kKindCount; ++kind) {
      if (created.is(kind_bit(static_cast<Kind>(kind)))) {
        kinds_[static_cast<std::size_t>(kind)].push_back(&created);
      }
    }
    // This mask only grows during a visit. After removals a query may search a grid in vain, but
    // it never skips one that holds a match.
    grid_kinds_[created.is(kSolid) ? 0 : 1] |= created.kinds();
    instances_.push_back(std::move(inst));
    created.create(*this);
    for (const Parameter& parameter : placed.parameters) apply_parameter(created, parameter);
    // Both the creation and the parameters may have changed the position or the box, so the
    // instance is filed again.
    moved(created);
    // One that removes itself at its creation (a title's runner without a demo) goes with the
    // first frame's sweep.
    if (!created.alive()) removals_ = true;
  }
  changing_.clear();
  for (const auto& inst : instances_) {
    // Asked only once every instance is created and has its parameters, since the answers then
    // stand for the whole visit.
    const bool updates = !inst->idle_update();
    const bool touched = inst->touches() != 0;
    if (updates) updaters_.push_back(inst.get());
    if (touched) touchers_.push_back(inst.get());
    // The players too, which a touch's other side may be and a push moves.
    if (updates || touched || inst->is(kPlayer)) changing_.push_back(inst.get());
  }
  // Every memo is new with its instance, so the players' travel starts from where they stand.
  players_seen_.clear();
}

// Nothing adds instances during a frame, so indices stay valid while handlers run.
void Room::run_updates() {
  for (std::size_t i = 0; i < updaters_.size(); ++i) {
    Instance& inst = *updaters_[i];
    // An earlier update in this frame may have removed it.
    if (!inst.alive()) continue;
    // While its handler runs, its grid entry may be out of date; box queries that use the grids
    // test this instance by its present box instead.
    updating_ = &inst;
    inst.update(*this);
    updating_ = nullptr;
    moved(inst);
    if (!inst.alive()) removals_ = true;
  }
}

void Room::run_touches() {
  for (std::size_t i = 0; i < touchers_.size(); ++i) {
    Instance& toucher = *touchers_[i];
    // Only instances with a touch handler are listed: the mask is never 0.
    const KindMask touched = toucher.touches();
    // Boxes are read afresh for each pair, so a push by one touch counts in the tests after it.
    // Two instances that touch each other's kinds each run their own handler.
    const auto touch = [&](Instance& other) {
      if (&other != &toucher && other.alive() && other.is(touched) &&
          toucher.box().overlaps(other.box())) {
        toucher.touch(*this, other);
        moved(toucher);
        moved(other);
        note_removals(toucher, other);
      }
    };
    // Layout order either way: a kind's list is in it.
    if (const auto* members = kind_members(touched)) {
      // Checking the toucher in the loop condition skips one that is already removed and stops one
      // that removes itself halfway.
      for (std::size_t j = 0; j < members->size() && toucher.alive(); ++j) touch(*(*members)[j]);
    } else {
      for (std::size_t j = 0; j < instances_.size() && toucher.alive(); ++j) touch(*instances_[j]);
    }
  }
}

void Room::run_draws() {
  // Must come before any draw: the draws' distance memos are judged against this travel, so it has
  // to include the moves of this frame.
  note_player_travel();
  for (std::size_t i = 0; i < instances_.size(); ++i) {
    Instance& inst = *instances_[i];
    if (inst.alive()) inst.draw(*this);
  }
}

void Room::sweep() {
  if (!removals_) return;
  // The kind lists and the grid first: sweeping the instances destroys the removed ones that
  // they point at.
  const auto dead = [](const Instance* inst) { return !inst->alive(); };
  // `remove_if` keeps the order of those that stay, so the lists remain in layout order, which
  // `first` and `first_overlap` depend on.
  for (auto& members : kinds_) {
    members.erase(std::remove_if(members.begin(), members.end(), dead), members.end());
  }
  updaters_.erase(std::remove_if(updaters_.begin(), updaters_.end(), dead), updaters_.end());
  changing_.erase(std::remove_if(changing_.begin(), changing_.end(), dead), changing_.end());
  touchers_.erase(std::remove_if(touchers_.begin(), touchers_.end(), dead), touchers_.end());
  for (const auto& inst : instances_) {
    if (inst->alive()) continue;
    // Needs the instance still alive in memory for its grid and id. Ids are not renumbered, so the
    // slots of the others stay right.
    grid_of(*inst).forget(inst->id());
    by_id_[static_cast<std::size_t>(inst->id())] = nullptr;
  }
  instances_.erase(std::remove_if(instances_.begin(), instances_.end(),
                                  [&](const auto& inst) { return dead(inst.get()); }),
                   instances_.end());
  removals_ = false;
}

Instance* Room::first_overlap(const Box& box, KindMask kinds, const Instance* leave_out) {
  if (audit_ != nullptr) ++audit_->overlap_tests;
  const auto matches = [&](const Instance* inst) {
    return inst != leave_out && inst->alive() && inst->is(kinds) && box.overlaps(inst->box());
  };
  Instance* found = nullptr;
  const auto* members = kind_members(kinds);
  // The list is in layout order, so its first match is the answer. Masks of several kinds have no
  // list and go to the grids.
  if (members != nullptr && members->size() <= kFewMembers) {
    const auto it = std::find_if(members->begin(), members->end(), matches);
    if (it != members->end()) found = *it;
  } else {
    // The first in layout order is the one with the lowest id.
    int best = std::numeric_limits<int>::max();
    for (std::size_t g = 0; g < grids_.size(); ++g) {
      if ((grid_kinds_[g] & kinds) == 0) continue;
      grids_[g].visit(box, [&](int id) {
        // Candidates come in no order relied on here: with 12 as the best so far, 30 is dropped
        // untested, while 7 is tested and may replace it.
        if (id >= best) return;
        const Instance* inst = by_id_[static_cast<std::size_t>(id)];
        if (inst != nullptr && inst != updating_ && matches(inst)) best = id;
      });
    }
    // The updating instance was left out above, and wins here only if it stands earlier in the
    // layout than the best found.
    if (updating_ != nullptr && updating_->id() < best && matches(updating_)) {
      best = updating_->id();
    }
    if (best != std::numeric_limits<int>::max()) found = by_id_[static_cast<std::size_t>(best)];
  }
  // The audit compares the very instance found, not just whether there is one.
  if (audit_ != nullptr && audit_->check && found != linear_first_overlap(box, kinds, leave_out)) {
    ++audit_->mismatches;
  }
  return found;
}

bool Room::overlaps(const Box& box, KindMask kinds, const Instance* leave_out) {
  const auto* members = kind_members(kinds);
  if (members != nullptr && members->size() <= kFewMembers) {
    // Returns before the count below, because `first_overlap` counts the query itself.
    return first_overlap(box, kinds, leave_out) != nullptr;
  }
  if (audit_ != nullptr) ++audit_->overlap_tests;
  const auto matches = [&](const Instance* inst) {
    return inst != leave_out && inst->alive() && inst->is(kinds) && box.overlaps(inst->box());
  };
  bool found = updating_ != nullptr && matches(updating_);
  for (std::size_t g = 0; g < grids_.size() && !found; ++g) {
    if ((grid_kinds_[g] & kinds) == 0) continue;
    grids_[g].visit(box, [&](int id) {
      const Instance* inst = by_id_[static_cast<std::size_t>(id)];
      // Assigned rather than accumulated, so the visit has to end at the first true; a later
      // candidate would overwrite the answer.
      found = inst != nullptr && inst != updating_ && matches(inst);
      return found;
    });
  }
  if (audit_ != nullptr && audit_->check &&
      found != (linear_first_overlap(box, kinds, leave_out) != nullptr)) {
    ++audit_->mismatches;
  }
  return found;
}

// Uses neither kind lists nor grids, which makes it an independent answer for the audit to compare
// with.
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

double Room::nearest_player_squared(const Box& mine) const {
  // Stays unbounded when no player is alive.
  double nearest = kUnbounded;
  for (const Instance* player : players()) {
    if (player->alive()) nearest = std::min(nearest, box_distance_squared(mine, player->box()));
  }
  return nearest;
}

// With a limit of 100, a squared gap of 6400 gives 80, and 14400 exceeds 10000 and gives
// kUnbounded. An unbounded limit with no player also gives kUnbounded, as the root of infinity is
// infinity.
double Room::player_distance(const Instance& asking, double limit) {
  if (audit_ != nullptr) ++audit_->distance_queries;
  const double squared = nearest_player_squared(asking.box());
  // The square root rounds correctly, so the nearest root is the root of the nearest square.
  return squared <= limit * limit ? std::sqrt(squared) : kUnbounded;
}

double Room::measure_drawn_player_distance(const Instance& asking, double limit, FarMemo& memo) {
  if (audit_ != nullptr) ++audit_->distance_queries;
  const Box mine = asking.box();
  // Without an audit the inline caller has already asked the memo; asking again serves the audited
  // path, which has to count the query first.
  if (memo.holds(mine, limit, player_travel_)) {
    if (audit_ != nullptr && audit_->check && nearest_player_squared(mine) <= limit * limit) {
      ++audit_->mismatches;
    }
    return kUnbounded;
  }
  const double squared = nearest_player_squared(mine);
  if (squared <= limit * limit) {
    memo.forget();
    return std::sqrt(squared);
  }
  // The last argument is the distance to spare: with a limit of 100 and the nearest player 130
  // away it is 30. With no live player it is infinite.
  memo.remember(mine, limit, player_travel_, std::sqrt(squared) - limit);
  return kUnbounded;
}

void Room::note_player_travel() {
  // Adding the changes per axis never understates a move: 3 across and 4 down count as 7, though
  // the straight line is 5. Sizes count because a growing box also comes nearer. Widening to 64
  // bits keeps the differences from overflowing.
  const auto change = [](const Box& a, const Box& b) {
    return std::abs(std::int64_t{a.x} - b.x) + std::abs(std::int64_t{a.y} - b.y) +
           std::abs(std::int64_t{a.w} - b.w) + std::abs(std::int64_t{a.h} - b.h);
  };
  for (const Instance* player : players()) {
    if (!player->alive()) continue;
    const Box now = player->box();
    const auto seen = std::find_if(players_seen_.begin(), players_seen_.end(),
                                   [&](const PlayerSeen& p) { return p.id == player->id(); });
    if (seen == players_seen_.end()) {
      // Seen for the first time in the visit's first draws, before anything was remembered.
      players_seen_.push_back({player->id(), now});
    } else {
      player_travel_ += change(seen->box, now);
      seen->box = now;
    }
  }
}

void Room::request_room(std::string_view name) {
  // An unknown name leaves an earlier pending request standing.
  if (const auto index = find_room(rooms_, name)) request_ = {RoomRequest::Type::named, *index};
}

void Room::set_sprite(Instance& inst, SpriteId sprite) {
  const SpriteInfo& info = services_.sprite_info(sprite);
  inst.set_sprite(sprite, info.width, info.height);
  moved(inst);
}

// Writes x, y and then the visited fields for each changing instance, so one with three fields
// takes five values; `alive` has one entry each.
void Room::save(RoomState& state) const {
  state.values.clear();
  state.alive.clear();
  FieldSaver saver(state.values);
  for (Instance* inst : changing_) {
    state.values.push_back(inst->x);
    state.values.push_back(inst->y);
    state.alive.push_back(inst->alive());
    inst->visit_fields(saver);
  }
}

// Reads in exactly the order `save` wrote, so the state must come from this visit, with
// `changing_` unswept since.
void Room::restore(const RoomState& state) {
  std::size_t at = 0;
  FieldLoader loader(state.values, at);
  for (std::size_t i = 0; i < changing_.size(); ++i) {
    Instance& inst = *changing_[i];
    inst.x = static_cast<int>(state.values[at++]);
    inst.y = static_cast<int>(state.values[at++]);
    inst.set_alive(state.alive[i]);
    inst.visit_fields(loader);
    // The position was written directly, so the grid has to be told.
    moved(inst);
  }
  // A request made in the frames being undone must not outlast them.
  request_ = {};
}

}  // namespace nearsight
