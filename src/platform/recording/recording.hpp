#pragma once
// The recording platform: a canvas and audio that record what the core asks of them, frame by
// frame, for the headless runner, the tests, the tools and the benchmarks.
//
// A frame's record is closed when the frame is drawn (the platform is the stepper's observer, or
// the observer's first call): from then until the next frame is drawn, `calls()`, `played()` and
// `stopped_all()` tell what that frame drew and played. What the room change after the draws plays
// (the boot chime, the title music, the completion screen's silence) goes into the next frame's
// record: it is heard with the first frame of the room that began it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "flow/game.hpp"
#include "platform/platform.hpp"

namespace nearsight {

struct PlayedSound {
  Sound sound;
  bool loop;
  friend bool operator==(const PlayedSound&, const PlayedSound&) = default;
};

class RecordingAudio final : public Audio {
 public:
  // Room for more sounds than any frame plays, so that recording them allocates nothing.
  RecordingAudio() {
    played_.reserve(16);
    closed_played_.reserve(16);
  }
  void play(Sound sound, bool loop) override { played_.push_back({sound, loop}); }
  void stop_all() override { stopped_ = true; }
  // What the last closed frame asked for.
  [[nodiscard]] const std::vector<PlayedSound>& played() const { return closed_played_; }
  [[nodiscard]] bool stopped_all() const { return closed_stopped_; }
  void close_frame() {
    std::swap(played_, closed_played_);
    played_.clear();
    closed_stopped_ = std::exchange(stopped_, false);
  }

 private:
  std::vector<PlayedSound> played_;
  bool stopped_ = false;
  std::vector<PlayedSound> closed_played_;
  bool closed_stopped_ = false;
};

struct RecordedText {
  std::string text;
  double x = 0.0;
  double y = 0.0;
  Font font = Font::font0;
  std::optional<Colour> colour;
};

// One draw call: a sprite, or the text in slot `text` of its frame's text slots.
struct DrawCall {
  enum class Kind : std::uint8_t { sprite, text };
  Kind kind = Kind::sprite;
  SpriteDraw sprite;     // a sprite's call
  std::size_t text = 0;  // a text's call
};

// Sprite draws as draw calls, in the same order.
std::vector<DrawCall> sprite_calls(std::span<const SpriteDraw> draws);

class RecordingCanvas final : public Canvas {
 public:
  void sprite(const SpriteDraw& draw) override {
    open_.calls.push_back({DrawCall::Kind::sprite, draw, 0});
  }
  void text(const TextDraw& draw) override;

  // The last closed frame's draw calls, sprites and texts together, in call order.
  [[nodiscard]] const std::vector<DrawCall>& calls() const { return closed_.calls; }
  [[nodiscard]] const RecordedText& text_of(const DrawCall& call) const {
    return closed_.texts[call.text];
  }
  // The text slots that the last closed frame's text calls name.
  [[nodiscard]] std::span<const RecordedText> text_slots() const {
    return {closed_.texts.data(), closed_.text_count};
  }
  // The sprite draws and the texts of the last closed frame, each in call order: copies, for
  // tests and tools that look at one of the two.
  [[nodiscard]] std::vector<SpriteDraw> sprite_draws() const;
  [[nodiscard]] std::vector<RecordedText> texts() const;

  void close_frame() {
    std::swap(open_, closed_);
    open_.calls.clear();
    open_.text_count = 0;
  }

 private:
  // A frame's calls, and its texts in slots that are reused from frame to frame, so that
  // recording allocates nothing once the game runs.
  struct Record {
    std::vector<DrawCall> calls;
    std::vector<RecordedText> texts;
    std::size_t text_count = 0;
  };
  Record open_;
  Record closed_;
};

// Everything a test or tool needs to run a game headless. As the stepper's observer it closes
// each frame's record when the frame is drawn.
struct RecordingPlatform final : FrameObserver {
  RecordingAudio audio;
  RecordingCanvas canvas;

  [[nodiscard]] Platform platform() { return {audio, canvas}; }
  void frame_drawn(const Game& /*game*/) override { close_frame(); }

  // Drops what is recorded, open and closed: a new run starts with nothing heard or drawn.
  void forget() {
    close_frame();
    close_frame();
  }

  // One frame of `game` on this platform.
  void step(Game& game, const FrameInput& input) { game.step(input, this); }
  // The same, and `look(game)` sees the frame as drawn, its record closed, before its room change.
  template <class Look>
  void step(Game& game, const FrameInput& input, Look&& look) {
    class Observer final : public FrameObserver {
     public:
      Observer(RecordingPlatform& platform, Look& look) : platform_(platform), look_(look) {}
      void frame_drawn(const Game& drawn) override {
        platform_.frame_drawn(drawn);
        look_(drawn);
      }

     private:
      RecordingPlatform& platform_;
      Look& look_;
    };
    Observer observer(*this, look);
    game.step(input, &observer);
  }

 private:
  void close_frame() {
    audio.close_frame();
    canvas.close_frame();
  }
};

}  // namespace nearsight
