/*
 * Wraps bare sprite draws as draw calls, and copies the sprites or the texts back out of the last
 * frame's list. Kind decides which calls are taken, and the copies outlive the next frame's swap
 * of the lists.
 */
#include "adapters/recording/recording.hpp"

namespace nearsight {

std::vector<DrawCall> sprite_calls(std::span<const SpriteDraw> draws) {
  std::vector<DrawCall> calls;
  calls.reserve(draws.size());
  for (const SpriteDraw& draw : draws) calls.push_back({DrawCall::Kind::sprite, draw, 0});
  return calls;
}

std::vector<SpriteDraw> RecordingCanvas::sprite_draws() const {
  std::vector<SpriteDraw> sprites;
  for (const DrawCall& call : last_.calls()) {
    if (call.kind == DrawCall::Kind::sprite) sprites.push_back(call.sprite);
  }
  return sprites;
}

std::vector<RecordedText> RecordingCanvas::texts() const {
  std::vector<RecordedText> texts;
  for (const DrawCall& call : last_.calls()) {
    if (call.kind == DrawCall::Kind::text) texts.push_back(last_.text_of(call));
  }
  return texts;
}

}  // namespace nearsight
