#pragma once
// The current room: its live instances in layout order, the kind lists and the grid that answer
// box queries over them, its entry from the layout, the frame's handlers over them, and the room
// change request that the frame makes. What the room offers its objects besides the world (sound,
// drawing, this frame's pads and clock) is its services.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

#include "flow/far_memo.hpp"
#include "flow/instance.hpp"
#include "flow/layout.hpp"
#include "flow/services.hpp"
#include "flow/spatial_index.hpp"

namespace nearsight {

struct RoomRequest {
  enum class Type : std::uint8_t { none, restart, next, named };
  Type type = Type::none;
  int room = 0;  // the room index of a named request
  friend bool operator==(const RoomRequest&, const RoomRequest&) = default;
};

inline constexpr double kUnbounded = std::numeric_limits<double>::infinity();

// Counts of the room's queries, and with `check` on, a second answer to every box query by a walk
// over the whole room, each answer that differs counted: the tests run whole levels so to show
// the grid is kept, and count the queries a move makes. A room without an audit counts nothing.
struct QueryAudit {
  bool check = false;
  std::size_t mismatches = 0;
  std::size_t overlap_tests = 0;
  std::size_t distance_queries = 0;  // each shaded or faded object makes one a frame
};

// What a frame's updates and touches can change in a room, saved to go back to: the position,
// life and numeric fields of every instance that updates or is touched. A tool that searches a
// room's frames (the level check's way to the flag) steps from a state, goes back, and tries
// another input. Draws change only what is drawn, never what is played, and are not saved.
struct RoomState {
  std::vector<double> values;
  std::vector<bool> alive;
};

class Room {
 public:
  // `rooms` must hold at least one room; it, `services` and `shared` must outlive the room.
  Room(const RoomSequence& rooms, Services& services, SharedState& shared)
      : rooms_(rooms), services_(services), shared_(shared) {}
  Room(const Room&) = delete;
  Room& operator=(const Room&) = delete;

  // --- the room itself
  [[nodiscard]] int width() const { return layout().width; }
  [[nodiscard]] int height() const { return layout().height; }
  [[nodiscard]] int index() const { return index_; }
  [[nodiscard]] const RoomLayout& layout() const {
    return rooms_[static_cast<std::size_t>(index_)];
  }
  [[nodiscard]] bool is_last_room() const { return index_ + 1 == static_cast<int>(rooms_.size()); }
  [[nodiscard]] const RoomSequence& rooms() const { return rooms_; }

  // Leaves the room that is here and enters room `index` of the sequence (the first for an index
  // outside it): every instance of its layout, in layout order, first its creation, then its
  // per-instance parameters.
  void enter(int index);

  // --- the frame's handlers, steps 1 to 3 of a frame
  void run_updates();
  void run_touches();
  void run_draws();
  // Drops the instances removed in the frame from the room, its kind lists and its grid.
  void sweep();

  // --- box queries; removed instances are never found
  // The first live instance of `kinds` in layout order whose box overlaps `box`, leaving
  // `leave_out` out; none: nullptr. Looks only near the box (see spatial_index.hpp).
  [[nodiscard]] Instance* first_overlap(const Box& box, KindMask kinds,
                                        const Instance* leave_out = nullptr);
  // Whether any live instance of `kinds` overlaps `box`, leaving `leave_out` out: the same
  // answer as first_overlap's, found by stopping at the first overlap wherever it is, so that a
  // crowd filed near the box costs no more than the first of it that answers.
  [[nodiscard]] bool overlaps(const Box& box, KindMask kinds, const Instance* leave_out = nullptr);
  [[nodiscard]] bool exists(KindMask kinds) const { return first(kinds) != nullptr; }
  [[nodiscard]] Instance* first(KindMask kinds) const;
  template <class F>
  void for_each(KindMask kinds, F&& f) {
    if (const auto* members = kind_members(kinds)) {
      for (Instance* inst : *members) {
        if (inst->alive()) f(*inst);
      }
      return;
    }
    for (const auto& inst : instances_) {
      if (inst->alive() && inst->is(kinds)) f(*inst);
    }
  }
  // Says that `inst` has moved or changed its box outside its own update: whatever moves another
  // instance (a push) tells the room, so that box queries find it where it now is. An instance's
  // moves in its own update need no word: the frame's updates file it again afterwards.
  void moved(const Instance& inst) { grid_of(inst).place(inst.id(), inst.box()); }
  // Pixels from `asking`'s box to the nearest player box, 0 on overlap; kUnbounded with no player
  // within `limit`. A player beyond the limit is told from its squared gap, without a square
  // root, as most of a dark room's objects are far from every player.
  [[nodiscard]] double player_distance(const Instance& asking, double limit = kUnbounded);
  // The same, for draw handlers only, which move no player: an object that was beyond the limit
  // in an earlier frame's draws, and that the players cannot have reached since, is answered
  // from its memo. With the audit's check on, every such answer is measured too.
  [[nodiscard]] double drawn_player_distance(const Instance& asking, double limit, FarMemo& memo) {
    if (audit_ == nullptr && memo.holds(asking.box(), limit, player_travel_)) return kUnbounded;
    return measure_drawn_player_distance(asking, limit, memo);
  }
  // The state of the visit, for `restore`. Between the two the room must not be entered or swept
  // (run updates and touches only, and clear the request), so that every instance saved is there.
  void save(RoomState& state) const;
  void restore(const RoomState& state);

  // Counts into `audit` from now on; nullptr: counts nothing.
  void set_audit(QueryAudit* audit) { audit_ = audit; }

  // --- room change requests: pending, the last one made counts, taking effect after the frame
  void request_restart() { request_ = {RoomRequest::Type::restart, index_}; }
  void request_next() { request_ = {RoomRequest::Type::next, index_}; }
  // Ignored for a room that is not in the sequence.
  void request_room(std::string_view name);
  [[nodiscard]] const RoomRequest& pending_request() const { return request_; }
  void clear_request() { request_ = {}; }

  // --- what the room offers its objects, and the state that outlives it
  [[nodiscard]] Services& services() { return services_; }
  [[nodiscard]] const Services& services() const { return services_; }
  [[nodiscard]] SharedState& shared() { return shared_; }

  // Gives the instance the sprite and with it the sprite's box.
  void set_sprite(Instance& inst, SpriteId sprite);

  // --- the live instances, in layout order
  [[nodiscard]] const std::vector<std::unique_ptr<Instance>>& instances() const {
    return instances_;
  }

 private:
  // The kind list that answers for `kinds` when it is a single kind, else nullptr.
  [[nodiscard]] const std::vector<Instance*>* kind_members(KindMask kinds) const {
    if (!std::has_single_bit(kinds)) return nullptr;
    const int bit = std::countr_zero(kinds);
    return bit < kKindCount ? &kinds_[static_cast<std::size_t>(bit)] : nullptr;
  }
  [[nodiscard]] const std::vector<Instance*>& players() const {
    return kinds_[static_cast<std::size_t>(Kind::pl)];
  }
  Instance* linear_first_overlap(const Box& box, KindMask kinds, const Instance* leave_out);
  // Solids and the rest are filed apart: every mover asks for solids near it, the player for
  // hazards and flags, and neither question walks through a crowd of the other.
  [[nodiscard]] SpatialIndex& grid_of(const Instance& inst) {
    return grids_[inst.is(kSolid) ? 0 : 1];
  }
  [[nodiscard]] double nearest_player_squared(const Box& mine) const;
  double measure_drawn_player_distance(const Instance& asking, double limit, FarMemo& memo);
  // Before the draws: adds how far each player's box has moved or changed since the last draws.
  void note_player_travel();
  void note_removals(const Instance& a, const Instance& b) {
    if (!a.alive() || !b.alive()) removals_ = true;
  }

  const RoomSequence& rooms_;
  Services& services_;
  SharedState& shared_;
  int index_ = 0;
  std::vector<std::unique_ptr<Instance>> instances_;
  // The instances whose update can do something, and those with a touch handler, in layout
  // order: in a maze of walls, a few of every instance.
  std::vector<Instance*> updaters_;
  std::vector<Instance*> touchers_;
  // Both together, each once, in layout order: what a frame's updates and touches can change.
  std::vector<Instance*> changing_;
  // The members of each kind, in layout order (removed ones until the sweep after the frame):
  // every shaded object asks for its distance to the players each frame, locked walls ask
  // whether any key is left, and a walk over these spares each a walk over the whole room.
  std::array<std::vector<Instance*>, kKindCount> kinds_;
  // Every instance by its id (its index in the layout); nullptr once swept or never made.
  std::vector<Instance*> by_id_;
  std::array<SpatialIndex, 2> grids_;
  // The kinds that the instances filed in each grid belong to, all together: a query for kinds
  // that none of a grid's instances has does not look in it.
  std::array<KindMask, 2> grid_kinds_{};
  // The instance whose update is running: it may have moved since it was last filed, so queries
  // test it by its box as it is now.
  Instance* updating_ = nullptr;
  // Whether an instance was removed in this frame, and the sweep after it has work to do.
  bool removals_ = false;
  RoomRequest request_;
  QueryAudit* audit_ = nullptr;
  // Each player's box at the last draws, and the sum of every player's moves and size changes
  // between draws: the far memos' measure of how much nearer a player may have come.
  struct PlayerSeen {
    int id = 0;
    Box box;
  };
  std::vector<PlayerSeen> players_seen_;
  std::int64_t player_travel_ = 0;
};

// Applies one per-instance parameter over the creation defaults; an instance without the field
// is left as it is. Returns whether the instance has the field.
bool apply_parameter(Instance& inst, const Parameter& parameter);

}  // namespace nearsight
