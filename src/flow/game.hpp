#pragma once
// The game: the room sequence, the shared state, and the frame loop that runs the current room.
// One frame is one step: updates, touches, draws, then the pending room change.

#include "flow/layout.hpp"
#include "flow/object_type.hpp"
#include "flow/room.hpp"
#include "flow/sprites.hpp"
#include "platform/platform.hpp"

namespace nearsight {

class Game {
 public:
  // `rooms` must hold at least one room; it and `sprites` must outlive the game.
  Game(const RoomSequence& rooms, const SpriteCatalog& sprites, Platform platform);

  // Enters room `index` of the sequence: the first room unless a tool starts elsewhere.
  void start(int index = 0);

  // Steps 1 to 3 of a frame: every update, every touch, every draw.
  void run_frame();
  // Step 4: sweeps removed instances and enters the room that the frame's request asks for.
  void end_frame();
  void frame() {
    run_frame();
    end_frame();
  }

  [[nodiscard]] Room& room() { return room_; }
  [[nodiscard]] const Room& room() const { return room_; }
  [[nodiscard]] SharedState& shared() { return shared_; }
  // The request that counts in the frame just run (until end_frame acts on it).
  [[nodiscard]] const RoomRequest& pending_request() const { return room_.pending_request(); }

 private:
  void enter(int index);
  // Drops the instances removed in the frame from the room, its kind lists and its index.
  void sweep();

  SharedState shared_;
  Room room_;
};

// Applies one per-instance parameter over the creation defaults; an instance without the field
// is left as it is. Returns whether the instance has the field.
bool apply_parameter(Instance& inst, const Parameter& parameter);

}  // namespace nearsight
