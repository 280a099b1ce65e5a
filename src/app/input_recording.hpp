#pragma once
// `nearsight --record FILE`: every frame's pads from boot, written as the headless runner's pad
// script (`FRAME PAD LH LY [A] [RB]`), so that `nearsight-sim --input FILE` plays the same run.
// A line is written only when a pad's stick changes or a button goes down, so a run sitting
// still costs nothing. A pad that is not connected is written as a stick at rest: the game reads
// the two alike, and the script has no word for "not connected".
//
// The file is written the durable way (a temporary synced and renamed over): at the start (the
// game does not start when it cannot be written), at the end of the game; at a room change, once a
// second has gone by since the last write; and in any frame once `kSaveAnyway` frames have, for a
// player who stays long in one room. A crash or a kill loses at most the frames since the last
// write. Room changes are where a write is cheapest to the eye: the write runs on the game's
// thread, and the frames it holds up are caught up by the loop.

#include <array>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

#include "app/durable_file.hpp"
#include "flow/frame_input.hpp"
#include "flow/game.hpp"

namespace nearsight {

class InputRecording : public FrameObserver {
 public:
  static constexpr std::int64_t kSaveAtRoomChange = kFrameRate;
  static constexpr std::int64_t kSaveAnyway = 30 * kFrameRate;

  InputRecording(std::filesystem::path file, std::ostream& log,
                 FileCalls& calls = system_file_calls());
  ~InputRecording() override;
  InputRecording(const InputRecording&) = delete;
  InputRecording& operator=(const InputRecording&) = delete;

  // The input of frame `frame` (1 is the first), before it is stepped.
  void frame(std::int64_t frame, const FrameInput& input);
  // After the frame's draws: writes the file when a write is due.
  void frame_drawn(const Game& game) override;
  // Writes the file now. Returns whether it is on the disk.
  bool save();

  [[nodiscard]] const std::string& script() const { return script_; }

 private:
  std::filesystem::path file_;
  std::ostream& log_;
  FileCalls& calls_;
  std::string script_;
  std::array<PadState, kPadCount> held_{};  // the stick last written for each pad
  std::int64_t frame_ = 0;
  std::int64_t saved_at_ = 0;
  bool saved_all_ = false;
  std::string last_error_;
};

}  // namespace nearsight
