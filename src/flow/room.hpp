#pragma once
// The current room as its instances see it: box queries over its live instances, room change
// requests, sound, pads, the clock, drawing, and the shared state that outlives a room.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "flow/instance.hpp"
#include "flow/layout.hpp"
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
  // `leave_out` out; none: nullptr.
  [[nodiscard]] Instance* first_overlap(const Box& box, KindMask kinds,
                                        const Instance* leave_out = nullptr);
  [[nodiscard]] bool overlaps(const Box& box, KindMask kinds, const Instance* leave_out = nullptr) {
    return first_overlap(box, kinds, leave_out) != nullptr;
  }
  [[nodiscard]] bool exists(KindMask kinds) const { return first(kinds) != nullptr; }
  [[nodiscard]] Instance* first(KindMask kinds) const;
  template <class F>
  void for_each(KindMask kinds, F&& f) {
    for (const auto& inst : instances_) {
      if (inst->alive() && inst->is(kinds)) f(*inst);
    }
  }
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
  void set_sprite(Instance& inst, SpriteId sprite) const;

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
  // The instances of the player kind, in layout order: every shaded object asks for its distance
  // to them each frame, and this spares each query a walk over the whole room.
  std::vector<Instance*> players_;
  RoomRequest request_;
  std::uint8_t looping_ = 0;  // one bit per Sound; kept across room changes like the sounds
  static_assert(kSoundCount <= 8);
  std::size_t overlap_tests_ = 0;
  std::size_t distance_queries_ = 0;
};

}  // namespace nearsight
