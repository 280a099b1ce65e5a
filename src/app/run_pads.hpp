#pragma once
// The pads of a run, kept with its record so that it can be watched again: a pad script (the
// one `--record` writes, pad_script.hpp) of the steering pad, written as pad 0, from the first
// frame of the first level to the frame in which the last level's flag was touched. Those are
// all the frames of a run can depend on: a level room reads only the steering pad, and what
// outlives the title room (`padnumber`, `T`, the font) is set again when a replay begins. So
//
//   nearsight-sim --room lv1 --input FILE --frames N
//
// goes through the same rooms on the same frames, every instance in the same place.
//
// The run timer reads the wall clock, which a pad script has no word for; the file keeps it in
// comment lines that the runner skips, so that a replay draws the run's times as they were:
//
//   # nearsight-run-pads 1
//   # clock FRAME MICROSECONDS    the run timer's reading in that frame, from the run's start
//   # restart FRAME               the room restarted before that frame, between two frames, as
//                                 the pause menu's Restart room does (no pad's doing)
//   # frames N                    the last line: the run's frames, all of them written
//
// A frame's clock is written where it does not follow from the last one written by 1/60 s a
// frame (a frame held up, the pause menu, a window minimised) by more than kDrift, where the
// run timer's whole seconds would differ, and in every frame in which a flag was touched; so a
// replay's timer shows what the run's showed in every frame, and its splits are the run's to
// the microsecond. Without the `frames` line the file is cut short and is not a replay.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_records.hpp"
#include "flow/frame_input.hpp"
#include "flow/layout.hpp"
#include "flow/sprites.hpp"
#include "pad_script/pad_script.hpp"
#include "platform/types.hpp"

namespace nearsight {

class RunPads {
 public:
  // Half a frame: a replay's clock is never further than this from the run's.
  static constexpr std::int64_t kDrift = 8'000;  // microseconds

  // A run begins: the next frame given is its first. `pad` steers it and `T` is its start.
  // `about` goes into the file's first comment lines.
  void begin(int pad, DateTime T, std::string_view about);
  // Drops what was written: no run is under way.
  void drop();
  [[nodiscard]] bool recording() const { return recording_; }

  // The input of the run's next frame, before it is stepped.
  void frame(const FrameInput& input);
  // After that frame: one of its levels' flags was touched in it.
  void flag_touched();
  // Between two frames the room was restarted from outside the frames (the pause menu).
  void restarted();
  // The run finished with the last frame given: the whole script.
  std::string finish();

  [[nodiscard]] std::int64_t frames() const { return frame_; }

 private:
  void clock_line(std::int64_t elapsed);

  bool recording_ = false;
  int pad_ = 0;
  DateTime T_{};
  std::string script_;
  std::int64_t frame_ = 0;
  PadState held_{};
  // The last clock written, and its frame; the frame's own reading.
  std::int64_t anchor_frame_ = 0;
  std::int64_t anchor_elapsed_ = 0;
  std::int64_t elapsed_ = 0;
  bool anchored_ = false;  // this frame's clock is written
};

// A run's pads read back for a replay.
struct RunPlayback {
  std::vector<InputLine> lines;
  struct Clock {
    std::int64_t frame = 0;
    std::int64_t elapsed = 0;  // microseconds from the run's start
  };
  std::vector<Clock> clocks;
  std::vector<std::int64_t> restarts;  // the frames before which the room restarted
  std::int64_t frames = 0;

  // The text of a run's pads; none when it is not one, or is cut short.
  static std::optional<RunPlayback> read(std::string_view text);
  // The run timer's reading in `frame` (1 is the first), from the run's start: the clock written
  // last at or before it, run on by 1/60 s a frame.
  [[nodiscard]] std::int64_t elapsed(std::int64_t frame) const;
  // Whether the room restarted before `frame`, between frames.
  [[nodiscard]] bool restarts_before(std::int64_t frame) const;
};

// Plays a run's pads into the frames' inputs, frame by frame.
class RunReplayer {
 public:
  // `start`: the replay's `T`.
  RunReplayer(const RunPlayback& playback, DateTime start)
      : playback_(playback), player_(playback.lines), start_(start) {}
  // Sets pad 0 and the clock of `frame` (1 is the first) in `input`, which holds the last
  // frame's.
  void apply(std::int64_t frame, FrameInput& input);

 private:
  const RunPlayback& playback_;
  InputPlayer player_;
  DateTime start_;
  std::size_t next_clock_ = 0;
};

// Whether a run's pads, played in `rooms` from the room of its first split, reach its own end:
// each level's flag touched as the record has it (the same rooms in the same order, each split
// to the millisecond) and the last one leading into the completion room in the pads' last
// frame. None when they do; else what went another way, for the player ("lv4 went another
// way: its flag was not reached"). The rooms may have changed since the run: a level pack
// edited, the game's own levels changed by a new version.
std::optional<std::string> replay_fault(const RoomSequence& rooms, const SpriteCatalog& sprites,
                                        const RunRecord& run, const RunPlayback& playback);

}  // namespace nearsight
