#pragma once
// The runner's trace: one JSON object per frame, with exactly the keys of the runner's contract.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "adapters/recording/recording.hpp"
#include "flow/game.hpp"
#include "flow/sprites.hpp"

namespace nearsight::sim {

class TraceWriter {
 public:
  // `sprites` names the sprites of the draws; it must outlive the writer.
  explicit TraceWriter(const SpriteCatalog& sprites) : sprites_(sprites) {}

  // The line of frame `frame`, which `game` has just run (its draws recorded on `platform`, its
  // room change still pending), newline included. Valid until the next call; the buffers are
  // reused so that a long trace allocates once its lines have room.
  const std::string& frame_line(std::int64_t frame, const Game& game,
                                const RecordingPlatform& platform);

 private:
  // Most of a frame's instances and draws are what they were the frame before (a maze's walls
  // stand still, and far from the player they draw in the one far colour), so each entry's text
  // is kept with everything it was made from, as plain words, and made again only when one of
  // them differs: the text is a function of those words alone.
  struct InstanceEntry {
    std::vector<std::uint64_t> key;
    std::string text;
  };
  static constexpr std::size_t kDrawWords = 11;
  struct DrawEntry {
    std::array<std::uint64_t, kDrawWords> key{};
    bool made = false;
    std::string text;
  };

  void append_instances(const Room& room);
  void append_draws(const RecordingCanvas& canvas);
  void append_texts(const RecordingCanvas& canvas);

  const SpriteCatalog& sprites_;
  std::string line_;
  std::vector<std::uint64_t> key_;  // the instance being written
  // By the entry's place in the room's instances, or among the frame's sprite draws.
  std::vector<InstanceEntry> instances_;
  std::vector<DrawEntry> draws_;
};

}  // namespace nearsight::sim
