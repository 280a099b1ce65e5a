#pragma once
// Small rooms built in code, and a game running them on the recording platform.

#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "adapters/recording/recording.hpp"
#include "flow/game.hpp"
#include "registry/registry.hpp"

namespace nearsight::testing {

// Sprite sizes of the test catalogue, and so the boxes of test instances.
inline constexpr int kPlayerSize = 20;
inline constexpr int kWallSize = 32;
inline constexpr int kFlagSize = 16;
inline constexpr int kSpikeSize = 16;
inline constexpr int kKeySize = 16;
inline constexpr int kCreeperSize = 16;
// The boot image, at 16:9: no test room has its proportions, so its stretch differs per axis.
inline constexpr int kBootImageWidth = 320;
inline constexpr int kBootImageHeight = 180;

inline SpriteCatalog test_sprites() {
  SpriteCatalog sprites;
  sprites.add("pl", kPlayerSize, kPlayerSize);
  sprites.add("wall_obj", kWallSize, kWallSize);
  sprites.add("flag_obj", kFlagSize, kFlagSize);
  sprites.add("spike_obj", kSpikeSize, kSpikeSize);
  sprites.add("keyObj", kKeySize, kKeySize);
  sprites.add("Locked", kWallSize, kWallSize);
  sprites.add("movingblock", kWallSize, kWallSize);
  sprites.add("wall_obj_orb", kWallSize, kWallSize);
  sprites.add("wall_obj_ant", kWallSize, kWallSize);
  sprites.add("flag_obj_rot", kFlagSize, kFlagSize);
  sprites.add("keyRot", kKeySize, kKeySize);
  sprites.add("creeper", kCreeperSize, kCreeperSize);
  sprites.add("romobj", kBootImageWidth, kBootImageHeight);
  return sprites;
}

// A position or a displacement in room pixels.
struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Point& p) {
    return out << "(" << p.x << ", " << p.y << ")";
  }
};

// The level rooms of a sequence: every room after the boot and title rooms and before the
// completion room, from kFirstLevel to last_level(rooms).
inline constexpr int kFirstLevel = 2;
inline int last_level(const RoomSequence& rooms) { return static_cast<int>(rooms.size()) - 2; }

inline const ObjectType* object(std::string_view name) {
  const ObjectType* type = game_objects().find(name);
  if (type == nullptr) throw std::logic_error("no such object in the game");
  return type;
}

class RoomBuilder {
 public:
  RoomBuilder(std::string name, int width = 640, int height = 480) {
    layout_.name = std::move(name);
    layout_.width = width;
    layout_.height = height;
  }
  RoomBuilder& place(const ObjectType* type, int x, int y, std::vector<Parameter> parameters = {}) {
    layout_.instances.push_back({type, x, y, std::move(parameters), std::nullopt});
    return *this;
  }
  RoomBuilder& place(std::string_view name, int x, int y, std::vector<Parameter> parameters = {}) {
    return place(object(name), x, y, std::move(parameters));
  }
  [[nodiscard]] RoomLayout build() const { return layout_; }

 private:
  RoomLayout layout_;
};

// A game over the given rooms on the recording platform, its frame input scripted by the test:
// the clock starts at `start` and stands until the test moves it.
class TestGame {
 public:
  explicit TestGame(RoomSequence rooms, SpriteCatalog sprites = test_sprites(),
                    DateTime start = DateTime{std::chrono::seconds{1'900'000'000}})
      : rooms_(std::move(rooms)), sprites_(std::move(sprites)) {
    input_.clock = start;
    game_.emplace(rooms_, sprites_, platform_.platform(), start);
  }

  void start(int room = 0) { game_->start(room); }

  // Runs one frame with pad 0 (or `pad`) in the given state; buttons are up again afterwards.
  void frame(PadState state = {}, int pad = 0) {
    input_.set_pad(pad, state);
    frame_without_input();
  }
  void frame_without_input() {
    frame_and_look([](const Game&) {});
  }
  // A frame in which `look(game)` sees the room as the frame left it, before a restart or a
  // room change takes effect and before the removed instances are swept.
  template <class Look>
  void frame_and_look(Look&& look) {
    platform_.step(*game_, input_, [&](const Game& game) {
      last_request_ = game.pending_request();
      last_room_ = game.room().index();
      look(game);
    });
    input_.release_buttons();
  }

  // The frame input of the next frame: its pads and clock.
  FrameInput& input() { return input_; }
  void advance_clock(std::chrono::microseconds by) { input_.clock += by; }
  [[nodiscard]] DateTime now() const { return input_.clock; }

  Game& game() { return *game_; }
  Room& room() { return game_->room(); }
  RecordingPlatform& platform() { return platform_; }
  [[nodiscard]] const RoomRequest& last_request() const { return last_request_; }
  [[nodiscard]] int last_room() const { return last_room_; }

  // The first live instance of `obj` in the current room.
  template <class T = Instance>
  T* find(std::string_view obj) {
    for (const auto& inst : room().instances()) {
      if (inst->alive() && inst->obj() == obj) return static_cast<T*>(inst.get());
    }
    return nullptr;
  }

 private:
  RoomSequence rooms_;
  SpriteCatalog sprites_;
  RecordingPlatform platform_;
  FrameInput input_;
  std::optional<Game> game_;
  RoomRequest last_request_;
  int last_room_ = 0;
};

// An instance's numeric fields under the names the game gives them, in the order it walks them,
// whole ones as reals: what the runner's trace shows of it.
class FieldValues final : public FieldVisitor {
 public:
  void field(std::string_view name, int& value) override { add(name, value); }
  void field(std::string_view name, std::int64_t& value) override {
    add(name, static_cast<double>(value));
  }
  void field(std::string_view name, double& value) override { add(name, value); }
  std::vector<std::pair<std::string, double>> values;

 private:
  void add(std::string_view name, double value) { values.emplace_back(std::string(name), value); }
};

// The frame's draw of the instance with layout index `id`; none: nullptr.
inline const SpriteDraw* draw_of(const RecordingPlatform& platform, int id) {
  for (const DrawCall& call : platform.canvas.calls()) {
    if (call.kind == DrawCall::Kind::sprite && call.sprite.id == id) return &call.sprite;
  }
  return nullptr;
}

inline std::vector<Sound> sounds_of(const RecordingAudio& audio) {
  std::vector<Sound> sounds;
  for (const auto& played : audio.played()) sounds.push_back(played.sound);
  return sounds;
}

}  // namespace nearsight::testing
