#pragma once
// A frame's draw calls, sprites and texts together, in call order. The core fills the canvas's
// list in a frame's draws and the canvas draws it once they are done: a draw call is a store into
// a buffer, not a call through the canvas, as a maze draws some hundred walls a frame. The list's
// buffers, text slots included, are kept from frame to frame, so that filling it allocates
// nothing once the game runs.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/types.hpp"

namespace nearsight {

struct SpriteDraw {
  int id = 0;  // the drawing instance's index in its room's layout
  SpriteId sprite = kNoSprite;
  int x = 0;
  int y = 0;
  Colour blend = kWhite;
  double alpha = 1.0;
  double xscale = 1.0;
  double yscale = 1.0;
};

struct TextDraw {
  std::string_view text;  // valid for the call only
  double x = 0.0;         // top-left corner, room pixels
  double y = 0.0;
  Font font = Font::font0;
  std::optional<Colour> colour;  // none: the default text colour
};

// A text as the list keeps it: its own copy of the characters.
struct RecordedText {
  std::string text;
  double x = 0.0;
  double y = 0.0;
  Font font = Font::font0;
  std::optional<Colour> colour;
};

// One draw call: a sprite, or the text in slot `text` of its list's text slots.
struct DrawCall {
  enum class Kind : std::uint8_t { sprite, text };
  Kind kind = Kind::sprite;
  SpriteDraw sprite;     // a sprite's call
  std::size_t text = 0;  // a text's call
};

class DrawList {
 public:
  void sprite(const SpriteDraw& draw) { calls_.push_back({DrawCall::Kind::sprite, draw, 0}); }
  void text(const TextDraw& draw) {
    const std::size_t slot = next_text_slot();
    RecordedText& kept = texts_[slot];
    kept.text.assign(draw.text);
    kept.x = draw.x;
    kept.y = draw.y;
    kept.font = draw.font;
    kept.colour = draw.colour;
    calls_.push_back({DrawCall::Kind::text, {}, slot});
  }
  [[nodiscard]] const std::vector<DrawCall>& calls() const { return calls_; }
  [[nodiscard]] const RecordedText& text_of(const DrawCall& call) const {
    return texts_[call.text];
  }
  // The text slots that the text calls name.
  [[nodiscard]] std::span<const RecordedText> text_slots() const {
    return {texts_.data(), text_count_};
  }

  // Empties the list and keeps its buffers.
  void clear() {
    calls_.clear();
    text_count_ = 0;
  }
  friend void swap(DrawList& a, DrawList& b) noexcept {
    std::swap(a.calls_, b.calls_);
    std::swap(a.texts_, b.texts_);
    std::swap(a.text_count_, b.text_count_);
  }

 private:
  std::size_t next_text_slot() {
    if (text_count_ == texts_.size()) texts_.emplace_back();
    return text_count_++;
  }

  std::vector<DrawCall> calls_;
  // Slots reused from frame to frame: the first `text_count_` hold this list's texts.
  std::vector<RecordedText> texts_;
  std::size_t text_count_ = 0;
};

}  // namespace nearsight
