#pragma once
// The game: the room sequence, the state that outlives a room, and the stepper that runs the
// current room one frame at a time from that frame's input.

#include "flow/frame_input.hpp"
#include "flow/layout.hpp"
#include "flow/room.hpp"
#include "flow/services.hpp"
#include "flow/sprites.hpp"
#include "platform/platform.hpp"

namespace nearsight {

class Game;

// What a driver does with a frame once it is drawn and before its room change: the runner writes
// its trace line and takes screenshots there, the recording platform closes the frame's record.
class FrameObserver {
 public:
  virtual ~FrameObserver() = default;
  virtual void frame_drawn(const Game& game) = 0;
};

class Game {
 public:
  // `rooms` must hold at least one room; it and `sprites` must outlive the game. The run's start
  // `T`, and what the clock reads until the first frame, is `start`.
  Game(const RoomSequence& rooms, const SpriteCatalog& sprites, Platform platform, DateTime start);
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // Enters room `index` of the sequence: the first room unless a tool starts elsewhere.
  void start(int index = 0);

  // Runs one frame, always in this order:
  //  1. the frame's input is taken: every handler of the frame reads these pads and this clock;
  //  2. every update, then every touch, then every draw, in layout order; the canvas then draws
  //     the frame's draw calls, all at once, in call order;
  //  3. `observer` (if any) sees the frame as drawn, its request still pending;
  //  4. the removed instances are swept and the request that counts takes effect. The creations
  //     of a room entered here run on this frame's input, and what they play or draw belongs to
  //     the next frame.
  void step(const FrameInput& input, FrameObserver* observer = nullptr);

  // Acts at once, as step 4 acts on a frame's, on a room change request made between frames
  // (the pause menu's restarts, through room().request_restart() or request_room()). The room's
  // creations run on the last frame's input; the next frame runs in the room entered.
  void act_on_request();

  [[nodiscard]] Room& room() { return room_; }
  [[nodiscard]] const Room& room() const { return room_; }
  [[nodiscard]] SharedState& shared() { return shared_; }
  [[nodiscard]] const SharedState& shared() const { return shared_; }
  // The request that counts in the frame being stepped (until step 4 acts on it).
  [[nodiscard]] const RoomRequest& pending_request() const { return room_.pending_request(); }

 private:
  void change_room();

  SharedState shared_;
  Services services_;
  Room room_;
};

}  // namespace nearsight
