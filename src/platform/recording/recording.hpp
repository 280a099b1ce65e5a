#pragma once
// The recording platform: scripted pads and clock, and a canvas and audio that record what the
// core asks of them frame by frame. The headless runner and the tests run the core on it.

#include <array>
#include <span>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace nearsight {

class ScriptedPads final : public Pads {
 public:
  [[nodiscard]] PadState pad(int index) const override {
    if (index < 0 || index >= kPadCount) return {};
    return pads_[static_cast<std::size_t>(index)];
  }
  // The state pad `index` reads from now on; out-of-range pads are ignored.
  void set(int index, const PadState& state) {
    if (index >= 0 && index < kPadCount) pads_[static_cast<std::size_t>(index)] = state;
  }
  // Buttons are up again in the next frame; sticks hold.
  void release_buttons() {
    for (auto& pad : pads_) pad.a_pressed = pad.rb_pressed = false;
  }

 private:
  std::array<PadState, kPadCount> pads_{};
};

class ScriptedClock final : public Clock {
 public:
  explicit ScriptedClock(DateTime start = {}) : now_(start) {}
  [[nodiscard]] DateTime now() const override { return now_; }
  void set(DateTime now) { now_ = now; }
  void advance(std::chrono::microseconds by) { now_ += by; }

 private:
  DateTime now_;
};

struct PlayedSound {
  Sound sound;
  bool loop;
  friend bool operator==(const PlayedSound&, const PlayedSound&) = default;
};

class RecordingAudio final : public Audio {
 public:
  // Room for more sounds than any frame plays, so that recording them allocates nothing.
  RecordingAudio() { played_.reserve(16); }
  void play(Sound sound, bool loop) override { played_.push_back({sound, loop}); }
  void stop_all() override { stopped_ = true; }
  // What this frame asked for; cleared by begin_frame.
  [[nodiscard]] const std::vector<PlayedSound>& played() const { return played_; }
  [[nodiscard]] bool stopped_all() const { return stopped_; }
  void begin_frame() {
    played_.clear();
    stopped_ = false;
  }

 private:
  std::vector<PlayedSound> played_;
  bool stopped_ = false;
};

struct RecordedText {
  std::string text;
  double x = 0.0;
  double y = 0.0;
  Font font = Font::font0;
  std::optional<Colour> colour;
};

class RecordingCanvas final : public Canvas {
 public:
  void sprite(const SpriteDraw& draw) override { sprites_.push_back(draw); }
  void text(const TextDraw& draw) override;
  [[nodiscard]] const std::vector<SpriteDraw>& sprites() const { return sprites_; }
  // This frame's texts; the slots are reused from frame to frame so that recording allocates
  // nothing once the game runs.
  [[nodiscard]] std::span<const RecordedText> texts() const { return {texts_.data(), text_count_}; }
  void begin_frame() {
    sprites_.clear();
    text_count_ = 0;
  }

 private:
  std::vector<SpriteDraw> sprites_;
  std::vector<RecordedText> texts_;
  std::size_t text_count_ = 0;
};

// Everything a test or tool needs to run a game headless.
struct RecordingPlatform {
  ScriptedPads pads;
  RecordingAudio audio;
  ScriptedClock clock;
  RecordingCanvas canvas;

  [[nodiscard]] Platform platform() { return {pads, audio, clock, canvas}; }
  void begin_frame() {
    audio.begin_frame();
    canvas.begin_frame();
  }
};

}  // namespace nearsight
