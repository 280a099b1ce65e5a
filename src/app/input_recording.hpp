#pragma once
// `nearsight --record FILE`: every frame's pads from boot, written as the headless runner's pad
// script (`FRAME PAD LH LY [A] [RB]`), so that `nearsight-sim --input FILE` plays the same run.
// A line is written only when a pad's stick changes or a button goes down, so a run sitting
// still costs nothing. A pad that is not connected is written as a stick at rest: the game reads
// the two alike, and the script has no word for "not connected". The file's last line says how
// many frames ran ("# 1234 frames").
//
// The file is made at the start, the durable way (the game does not start when it cannot be
// made), and kept open. From then on the frames' lines are appended on the game's writer, off
// the frame: at a room change once `kSaveAtRoomChange` frames have gone by since the last save,
// in any frame once `kSaveAnyway` have, and at the end of the game. Each save writes the new
// lines and the new last line over the old last line, and syncs the file; what came before is
// never written again. A crash or a kill loses at most the frames since the last save. The
// frame's lines go into a buffer made at the start with room for far more than the frames
// between two saves, so a frame allocates nothing.

#include <array>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <string>

#include "app/disk_writer.hpp"
#include "files/durable_file.hpp"
#include "flow/frame_input.hpp"
#include "flow/game.hpp"

namespace nearsight {

class InputRecording : public FrameObserver {
 public:
  static constexpr std::int64_t kSaveAtRoomChange = kFrameRate;
  static constexpr std::int64_t kSaveAnyway = 5 * kFrameRate;

  InputRecording(std::filesystem::path file, std::ostream& log, DiskWriter& writer,
                 FileCalls& calls = system_file_calls());
  // Closes, if `close` has not been called.
  ~InputRecording() override;
  InputRecording(const InputRecording&) = delete;
  InputRecording& operator=(const InputRecording&) = delete;

  // Makes the file, at once, on the caller's thread. Returns whether it was made; if not, it
  // has said why.
  bool start();
  // The input of frame `frame` (1 is the first), before it is stepped.
  void frame(std::int64_t frame, const FrameInput& input);
  // After the frame's draws: hands a save to the writer when one is due.
  void frame_drawn(const Game& game) override;
  // The same, for a frame that does or does not end in a room change.
  void frame_done(bool room_change);
  // Hands a save of every frame so far to the writer.
  void save();
  // Waits for the writer; returns whether every frame handed over is on the disk.
  bool wait();
  // At the end of the game: saves every frame, waits, and closes the file. Returns whether the
  // whole recording is on the disk; if not, it has said what is lost and why.
  bool close();

 private:
  // On the writer: writes what was handed over after the lines already written.
  void write_taken();
  void say(const std::string& line);

  std::filesystem::path file_;
  std::ostream& log_;
  DiskWriter& writer_;
  FileCalls& calls_;
  int fd_ = -1;

  // The frame's: the lines since the last save, the stick last written for each pad, and the
  // frames when that save was.
  std::string lines_;
  std::array<PadState, kPadCount> held_{};
  std::int64_t frame_ = 0;
  std::int64_t saved_at_ = 0;
  bool closed_ = false;

  // Between the frame and the writer, under `mutex_`: the lines handed over and not yet written
  // (the frame swaps its buffer with this one), their last frame, and whether the writer is on
  // them.
  std::mutex mutex_;
  std::string taken_;
  std::int64_t taken_frames_ = 0;
  bool writing_ = false;

  // The writer's: the lines it is writing (kept after a write that failed), where the last line
  // begins in the file, the frames the file holds, and the reason it last failed.
  std::string out_;
  off_t end_of_lines_ = 0;
  std::int64_t written_frames_ = 0;
  std::string last_error_;
};

}  // namespace nearsight
