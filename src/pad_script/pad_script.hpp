#pragma once
// The pad script: lines `FRAME PAD LH LY [A] [RB]`, from frame FRAME on (1 is the first) pad PAD
// holds its left stick at (LH, LY), and A and RB are its buttons going down in that frame; '#'
// starts a comment. The game's --record writes it, the runner, the page, the soak and the
// benchmarks play it, the route tool writes a level's solution in it: all through this one
// module, so what one writes the others read.

#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "flow/frame_input.hpp"

namespace nearsight {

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

// Appends `line` to `out` as a line of the script, its numbers in the fewest digits that read back
// as the very same values. Allocates only when `out` must grow.
void append_input_line(std::string& out, const InputLine& line);

// Appends the line for `slot` in frame `frame`, written as pad `pad`, when it says something the
// script has not: the stick moved from where `held` has it, or a button went down. A pad not
// connected is a pad at rest, and a stick value that is not a number is 0, as the game reads
// them. `held` is kept up to date.
void append_pad_change(std::string& out, std::int64_t frame, int pad, const PadSlot& slot,
                       PadState& held);

// Appends `text` as comment lines, each line of it after "# ".
void append_input_comment(std::string& out, std::string_view text);

// The lines of a pad script, read as text::Lines reads a text file. Blank lines and comments are
// skipped. Frames must not decrease from line to line; stick values may lie outside [-1, 1] (the
// game clamps what it reads). `name` is the file's name for messages. Throws InputError.
std::vector<InputLine> parse_input_script(std::string_view text, std::string_view name);
// The same, read from `in` to its end.
std::vector<InputLine> parse_input_script(std::istream& in, std::string_view name);

// The pad script in `file` (a level's solution, a recorded run); none when the file cannot be
// opened. Throws InputError for a line that is not a pad script's.
std::optional<std::vector<InputLine>> read_input_file(const std::filesystem::path& file);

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

}  // namespace nearsight
