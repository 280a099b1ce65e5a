#pragma once
// The runner's trace: one JSON object per frame, with exactly the keys of the runner's contract.

#include <cstdint>
#include <string>

#include "adapters/recording/recording.hpp"
#include "flow/game.hpp"
#include "flow/sprites.hpp"

namespace nearsight::sim {

class TraceWriter {
 public:
  // `sprites` names the sprites of the draws; it must outlive the writer.
  explicit TraceWriter(const SpriteCatalog& sprites) : sprites_(sprites) {}

  // The line of frame `frame`, which `game` has just run (its draws recorded on `platform`, its
  // room change still pending), newline included. Valid until the next call; the buffer is
  // reused so that a long trace allocates once its lines have room.
  const std::string& frame_line(std::int64_t frame, const Game& game,
                                const RecordingPlatform& platform);

 private:
  void append_instances(const Room& room);
  void append_draws(const RecordingCanvas& canvas);
  void append_texts(const RecordingCanvas& canvas);

  const SpriteCatalog& sprites_;
  std::string line_;
};

}  // namespace nearsight::sim
