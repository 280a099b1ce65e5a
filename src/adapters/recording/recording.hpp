#pragma once
// The recording platform: a canvas and audio that record what the core asks of them, frame by
// frame, for the headless runner, the tests, the tools and the benchmarks.
//
// A frame's record is closed when the frame is drawn: the canvas's when the core has made all of
// the frame's draw calls, the audio's when the stepper's observer sees the frame (the platform is
// the observer, or the observer's first call). From then until the next frame is drawn, `calls()`,
// `played()` and `stopped_all()` tell what that frame drew and played. What the room change after
// the draws plays (the boot chime, the title music, the completion screen's silence) goes into the
// next frame's record: it is heard with the first frame of the room that began it.

#include <span>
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

// Sprite draws as draw calls, in the same order.
std::vector<DrawCall> sprite_calls(std::span<const SpriteDraw> draws);

class RecordingCanvas final : public Canvas {
 public:
  // Keeps the frame's list as the last frame's, and the last one's buffers take the next frame:
  // the two go round, so that recording allocates nothing once the game runs.
  void draw_frame() override {
    swap(last_, frame_);
    frame_.clear();
  }

  // The last frame's draw calls, sprites and texts together, in call order.
  [[nodiscard]] const std::vector<DrawCall>& calls() const { return last_.calls(); }
  [[nodiscard]] const RecordedText& text_of(const DrawCall& call) const {
    return last_.text_of(call);
  }
  // The text slots that the last frame's text calls name.
  [[nodiscard]] std::span<const RecordedText> text_slots() const { return last_.text_slots(); }
  // The sprite draws and the texts of the last frame, each in call order: copies, for tests and
  // tools that look at one of the two.
  [[nodiscard]] std::vector<SpriteDraw> sprite_draws() const;
  [[nodiscard]] std::vector<RecordedText> texts() const;

  // Drops the last frame: nothing is drawn. (Between frames the core's list is empty already.)
  void forget() { last_.clear(); }

 private:
  DrawList last_;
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
    canvas.forget();
    audio.close_frame();
    audio.close_frame();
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
  // The canvas closed its record when the draws were done.
  void close_frame() { audio.close_frame(); }
};

}  // namespace nearsight
