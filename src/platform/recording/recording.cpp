#include "platform/recording/recording.hpp"

namespace nearsight {

void RecordingCanvas::text(const TextDraw& draw) {
  if (text_count_ == texts_.size()) texts_.emplace_back();
  RecordedText& slot = texts_[text_count_++];
  slot.text.assign(draw.text);
  slot.x = draw.x;
  slot.y = draw.y;
  slot.font = draw.font;
  slot.colour = draw.colour;
}

}  // namespace nearsight
