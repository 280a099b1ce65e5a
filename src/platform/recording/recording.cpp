/*
 * Drawn text goes into numbered slots of the open record, while the copying getters read only the
 * closed one. A draw call names its text by slot index, so sprites and texts keep their common
 * order in `calls`.
 */
#include "platform/recording/recording.hpp"

namespace nearsight {

void RecordingCanvas::text(const TextDraw& draw) {
  // Slots from `text_count` on are left over from earlier frames; one is added only when all are
  // in use.
  if (open_.text_count == open_.texts.size()) open_.texts.emplace_back();
  const std::size_t slot_index = open_.text_count++;
  RecordedText& slot = open_.texts[slot_index];
  slot.text.assign(draw.text);
  slot.x = draw.x;
  slot.y = draw.y;
  slot.font = draw.font;
  slot.colour = draw.colour;
  open_.calls.push_back({DrawCall::Kind::text, {}, slot_index});
}

std::vector<DrawCall> sprite_calls(std::span<const SpriteDraw> draws) {
  std::vector<DrawCall> calls;
  calls.reserve(draws.size());
  for (const SpriteDraw& draw : draws) calls.push_back({DrawCall::Kind::sprite, draw, 0});
  return calls;
}

std::vector<SpriteDraw> RecordingCanvas::sprite_draws() const {
  std::vector<SpriteDraw> sprites;
  for (const DrawCall& call : closed_.calls) {
    if (call.kind == DrawCall::Kind::sprite) sprites.push_back(call.sprite);
  }
  return sprites;
}

std::vector<RecordedText> RecordingCanvas::texts() const {
  std::vector<RecordedText> texts;
  for (const DrawCall& call : closed_.calls) {
    if (call.kind == DrawCall::Kind::text) texts.push_back(closed_.texts[call.text]);
  }
  return texts;
}

}  // namespace nearsight
