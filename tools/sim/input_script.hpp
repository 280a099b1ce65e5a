#pragma once
// The runner's pad script: lines `FRAME PAD LH LY [A] [RB]`, played back frame by frame into the
// frames' inputs, and the runner's clock beside it.

#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "flow/frame_input.hpp"

namespace nearsight::sim {

// A fault in a pad script; the message is `FILE: line N: what`.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct InputLine {
  std::int64_t frame = 1;  // 1 is the first frame
  int pad = 0;
  double lh = 0.0;
  double ly = 0.0;
  bool a = false;
  bool rb = false;
  friend bool operator==(const InputLine&, const InputLine&) = default;
};

// `#` starts a comment and blank lines are ignored. Frames must not decrease from line to line;
// stick values may lie outside [-1, 1] (the game clamps what it reads). `name` is the file's name
// for messages. Throws InputError.
std::vector<InputLine> parse_input_script(std::istream& in, std::string_view name);

// The pad script in `file` (a level's solution, a recorded run); none when the file cannot be
// opened. Throws InputError for a line that is not a pad script's.
std::optional<std::vector<InputLine>> read_input_file(const std::filesystem::path& file);

// What the clock reads before frame `frame` (1 is the first): `start` plus `frame` x `frame_ms`,
// rounded to the microsecond. Computed from the frame number, so a long run does not drift.
DateTime frame_time(DateTime start, std::int64_t frame, double frame_ms);

// Plays a script back in frame order.
class InputPlayer {
 public:
  explicit InputPlayer(std::vector<InputLine> lines) : lines_(std::move(lines)) {}

  // Sets the pads of `input` for `frame`, `input` holding the last frame's: its buttons come up,
  // then the frame's lines apply in order. A line connects its pad and sets its stick; its buttons
  // go down and stay down for the rest of the frame, so two lines for one pad in one frame press
  // what either names.
  void apply(std::int64_t frame, FrameInput& input);

 private:
  std::vector<InputLine> lines_;
  std::size_t next_ = 0;
};

}  // namespace nearsight::sim
