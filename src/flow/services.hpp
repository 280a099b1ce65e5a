#pragma once
// What a room offers its objects besides the world itself: sound, drawing, fonts and sprites, and
// this frame's pads and clock. Everything that leaves the game goes out through here, and
// everything a frame reads from outside comes in through here, fixed for the whole frame.

#include <cstdint>
#include <optional>
#include <string_view>

#include "flow/frame_input.hpp"
#include "flow/instance.hpp"
#include "flow/sprites.hpp"
#include "platform/platform.hpp"

namespace nearsight {

// The only values that outlive a room change or a restart (the playing sounds aside).
struct SharedState {
  int padnumber = 0;
  DateTime T{};
  Font selected_font = Font::font0;
};

class Services {
 public:
  // Until the first frame the clock reads `start`: the first room's creation runs before it.
  Services(const SpriteCatalog& sprites, Platform platform, SharedState& shared, DateTime start)
      : sprites_(sprites), platform_(platform), shared_(shared) {
    input_.clock = start;
  }

  // The frame's input, read by every handler of the frame and by the room changes after it.
  void take(const FrameInput& input) { input_ = input; }

  // --- pads and the clock of this frame
  // Pads 0 to 4; a pad that is not connected, or any other index, reads at rest. Stick values are
  // clamped to [-1, 1]; anything that is not a number reads 0.
  [[nodiscard]] PadState pad(int index) const;
  [[nodiscard]] DateTime now() const { return input_.clock; }

  // --- sound
  // Sounds outlive rooms. A looped sound never ends by itself, only by stopping every sound, so
  // the services remember which ones are looping: a looped sound that is already looping is not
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

  // --- drawing: into the canvas's list of the frame's calls, drawn when the draws are done
  // The instance's sprite at its position.
  void draw_sprite(const Instance& inst, Colour blend = kWhite, double alpha = 1.0,
                   double xscale = 1.0, double yscale = 1.0) {
    platform_.canvas.frame().sprite(
        {inst.id(), inst.sprite(), inst.x, inst.y, blend, alpha, xscale, yscale});
  }
  // The selected font outlives rooms, like the playing sounds.
  void select_font(Font font) { shared_.selected_font = font; }
  // In the selected font; no colour: the default text colour.
  void draw_text(std::string_view text, double x, double y,
                 std::optional<Colour> colour = std::nullopt) {
    platform_.canvas.frame().text({text, x, y, shared_.selected_font, colour});
  }

  // After the frame's draws: the canvas draws them.
  void draw_frame() { platform_.canvas.draw_frame(); }

  // --- sprites
  [[nodiscard]] std::optional<SpriteId> sprite_id(std::string_view name) const {
    return sprites_.find(name);
  }
  [[nodiscard]] const SpriteInfo& sprite_info(SpriteId id) const { return sprites_.info(id); }

 private:
  const SpriteCatalog& sprites_;
  Platform platform_;
  SharedState& shared_;
  FrameInput input_;
  std::uint8_t looping_ = 0;  // one bit per Sound; kept across room changes like the sounds
  static_assert(kSoundCount <= 8);
};

}  // namespace nearsight
