#pragma once
// The current room as its instances see it: box queries over its live instances, room change
// requests, sound, pads, the clock, drawing, and the shared state that outlives a room.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "flow/instance.hpp"
#include "flow/layout.hpp"
#include "flow/spatial_index.hpp"
#include "flow/sprites.hpp"
#include "platform/platform.hpp"

namespace nearsight {

// The only values that outlive a room change or a restart (the playing sounds aside).
struct SharedState {
  int padnumber = 0;
  DateTime T{};
  Font selected_font = Font::font0;
};

struct RoomRequest {
  enum class Type : std::uint8_t { none, restart, next, named };
  Type type = Type::none;
  int room = 0;  // the room index of a named request
  friend bool operator==(const RoomRequest&, const RoomRequest&) = default;
};

inline constexpr double kUnbounded = std::numeric_limits<double>::infinity();

class Room {
 public:
  Room(const RoomSequence& rooms, const SpriteCatalog& sprites, Platform platform,
       SharedState& shared)
      : rooms_(rooms), sprites_(sprites), platform_(platform), shared_(shared) {}

  // --- the room itself
  [[nodiscard]] int width() const { return layout().width; }
  [[nodiscard]] int height() const { return layout().height; }
  [[nodiscard]] int index() const { return index_; }
  [[nodiscard]] const RoomLayout& layout() const {
    return rooms_[static_cast<std::size_t>(index_)];
  }
  [[nodiscard]] bool is_last_room() const { return index_ + 1 == static_cast<int>(rooms_.size()); }

  // --- box queries; removed instances are never found
  // The first live instance of `kinds` in layout order whose box overlaps `box`, leaving
  // `leave_out` out; none: nullptr. Looks only near the box (see spatial_index.hpp).
  [[nodiscard]] Instance* first_overlap(const Box& box, KindMask kinds,
                                        const Instance* leave_out = nullptr);
  [[nodiscard]] bool overlaps(const Box& box, KindMask kinds, const Instance* leave_out = nullptr) {
    return first_overlap(box, kinds, leave_out) != nullptr;
  }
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
  // moves in its own update need no word: the frame loop files it again afterwards.
  void moved(const Instance& inst) { grid_.place(inst.id(), inst.box()); }
  // With checking on, every box query is also answered by a walk over the whole room, and each
  // answer that differs is counted: the tests run whole levels so to show the index is kept.
  void check_queries(bool on) { checking_ = on; }
  [[nodiscard]] std::size_t query_mismatches() const { return query_mismatches_; }
  // Pixels from `asking`'s box to the nearest player box, 0 on overlap; kUnbounded with no player.
  [[nodiscard]] double player_distance(const Instance& asking);
  // Player distance queries made since the room was entered (each shaded or faded object makes
  // one a frame).
  [[nodiscard]] std::size_t distance_queries() const { return distance_queries_; }
  // Overlap tests made since the room was entered (for checking the move's bounds).
  [[nodiscard]] std::size_t overlap_tests() const { return overlap_tests_; }

  // --- room change requests: pending, the last one made counts, taking effect after the updates
  void request_restart() { request_ = {RoomRequest::Type::restart, index_}; }
  void request_next() { request_ = {RoomRequest::Type::next, index_}; }
  // Ignored for a room that is not in the sequence.
  void request_room(std::string_view name);
  [[nodiscard]] const RoomRequest& pending_request() const { return request_; }

  // --- sound
  // Sounds outlive rooms. A looped sound never ends by itself, only by stopping every sound, so
  // the room remembers which ones are looping: a looped sound that is already looping is not
  // started again. The title screen plays `music` looped at each creation, and a restart of the
  // title room must not lay a second copy over the first.
  void play(Sound sound) { platform_.audio.play(sound, false); }
  void play_looped(Sound sound) {
    const auto bit = static_cast<std::uint8_t>(1U << static_cast<unsigned>(sound));
    if ((looping_ & bit) != 0) return;
    looping_ = static_cast<std::uint8_t>(looping_ | bit);
    platform_.audio.play(sound, true);
  }
  void stop_all_sounds() {
    looping_ = 0;
    platform_.audio.stop_all();
  }
  [[nodiscard]] bool looping(Sound sound) const {
    return (looping_ & (1U << static_cast<unsigned>(sound))) != 0;
  }

  // --- input, time, shared state
  // Stick values are clamped to [-1, 1]; anything that is not a number reads 0.
  [[nodiscard]] PadState pad(int index) const;
  [[nodiscard]] DateTime now() const { return platform_.clock.now(); }
  [[nodiscard]] SharedState& shared() { return shared_; }

  // --- drawing
  void draw_sprite(const Instance& inst, Colour blend = kWhite, double alpha = 1.0,
                   double xscale = 1.0, double yscale = 1.0) {
    platform_.canvas.sprite(
        {inst.id(), inst.sprite(), inst.x, inst.y, blend, alpha, xscale, yscale});
  }
  void select_font(Font font) { shared_.selected_font = font; }
  // In the selected font; no colour: the default text colour.
  void draw_text(std::string_view text, double x, double y,
                 std::optional<Colour> colour = std::nullopt) {
    platform_.canvas.text({text, x, y, shared_.selected_font, colour});
  }
  [[nodiscard]] std::optional<SpriteId> sprite_id(std::string_view name) const {
    return sprites_.find(name);
  }
  [[nodiscard]] const SpriteInfo& sprite_info(SpriteId id) const { return sprites_.info(id); }
  // Gives the instance the sprite and with it the sprite's box.
  void set_sprite(Instance& inst, SpriteId sprite);

  // --- the live instances, in layout order
  [[nodiscard]] const std::vector<std::unique_ptr<Instance>>& instances() const {
    return instances_;
  }
  [[nodiscard]] const RoomSequence& rooms() const { return rooms_; }

 private:
  friend class Game;

  const RoomSequence& rooms_;
  const SpriteCatalog& sprites_;
  Platform platform_;
  SharedState& shared_;
  int index_ = 0;
  std::vector<std::unique_ptr<Instance>> instances_;
  // The members of each kind, in layout order (removed ones until the sweep after the frame):
  // every shaded object asks for its distance to the players each frame, locked walls ask
  // whether any key is left, and a walk over these spares each a walk over the whole room.
  std::array<std::vector<Instance*>, kKindCount> kinds_;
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
  // Every instance by its id (its index in the layout); nullptr once swept or never made.
  std::vector<Instance*> by_id_;
  SpatialIndex grid_;
  // The instance whose update is running: it may have moved since it was last filed, so queries
  // test it by its box as it is now.
  Instance* updating_ = nullptr;
  // Whether an instance was removed in this frame, and the sweep after it has work to do.
  bool removals_ = false;
  bool checking_ = false;
  std::size_t query_mismatches_ = 0;
  RoomRequest request_;
  std::uint8_t looping_ = 0;  // one bit per Sound; kept across room changes like the sounds
  static_assert(kSoundCount <= 8);
  std::size_t overlap_tests_ = 0;
  std::size_t distance_queries_ = 0;
};

}  // namespace nearsight
