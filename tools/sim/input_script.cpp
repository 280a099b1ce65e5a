/*
 * Parses a pad script into lines ordered by frame, and plays them back into the inputs the game
 * steps on. The parser enforces the order, and InputPlayer depends on it: it walks the lines once
 * with a cursor that never goes back. frame_time supplies the matching clock reading for each
 * frame number.
 */
#include "sim/input_script.hpp"

#include <chrono>
#include <cmath>
#include <fstream>
#include <optional>
#include <string>

#include "text/number.hpp"
#include "text/words.hpp"

namespace nearsight::sim {

using text::parse_number;
using text::quoted;
using text::split_words;

std::vector<InputLine> parse_input_script(std::istream& in, std::string_view name) {
  std::vector<InputLine> lines;
  std::vector<std::string_view> words;
  std::string text;
  std::int64_t line_number = 0;
  // Starts at the lowest frame accepted, so the first line passes the order check whatever its
  // frame.
  std::int64_t last_frame = 1;
  const auto fail = [&](const std::string& what) {
    return InputError(std::string(name) + ": line " + std::to_string(line_number) + ": " + what);
  };

  while (std::getline(in, text)) {
    ++line_number;
    // The words are views, and `text` is overwritten by the next getline; InputLine keeps only
    // numbers and flags, so nothing refers to the old text.
    split_words(text, words);
    if (words.empty()) continue;
    if (words.size() < 4) throw fail("expected FRAME PAD LH LY [A] [RB]");

    InputLine line;
    const auto frame = parse_number<std::int64_t>(words[0], 1);
    if (!frame)
      throw fail("the frame must be a whole number of at least 1, not " + quoted(words[0]));
    if (*frame < last_frame)
      throw fail("frame " + std::to_string(*frame) + " comes after frame " +
                 std::to_string(last_frame) + "; frames must not decrease");
    line.frame = last_frame = *frame;

    const auto pad = parse_number<int>(words[1], 0, kPadCount - 1);
    if (!pad)
      throw fail("the pad must be 0 to " + std::to_string(kPadCount - 1) + ", not " +
                 quoted(words[1]));
    line.pad = *pad;

    const auto lh = parse_number<double>(words[2]);
    if (!lh) throw fail("LH must be a number, not " + quoted(words[2]));
    const auto ly = parse_number<double>(words[3]);
    if (!ly) throw fail("LY must be a number, not " + quoted(words[3]));
    line.lh = *lh;
    line.ly = *ly;

    for (std::size_t i = 4; i < words.size(); ++i) {
      if (words[i] == "A") {
        line.a = true;
      } else if (words[i] == "RB") {
        line.rb = true;
      } else {
        throw fail("unknown token " + quoted(words[i]) + " (buttons are A and RB)");
      }
    }
    lines.push_back(line);
  }
  // The loop ends on a read error just as it does at the end of the input; bad() tells the two
  // apart, so a script cut short is not taken for a whole one.
  if (in.bad()) throw InputError(std::string(name) + ": cannot be read");
  return lines;
}

DateTime frame_time(DateTime start, std::int64_t frame, double frame_ms) {
  // Milliseconds to microseconds: frame 3 at 20 ms is 60000 after the start.
  const double micros = static_cast<double>(frame) * frame_ms * 1000.0;
  return start + std::chrono::microseconds{std::llround(micros)};
}

// Call with frames that do not decrease, since lines already applied are not seen again.
void InputPlayer::apply(std::int64_t frame, FrameInput& input) {
  input.release_buttons();
  while (next_ < lines_.size() && lines_[next_].frame <= frame) {
    const InputLine& line = lines_[next_++];
    // A player can be built from lines that did not come from the parser, so the index is checked
    // before use.
    if (line.pad < 0 || line.pad >= kPadCount) continue;
    // Starts from the pad's present state so that buttons from an earlier line of this frame
    // survive. With "5 0 0 0 A" then "5 0 1 0 RB", both buttons are down and the stick is the
    // second line's.
    PadState state = input.pads[static_cast<std::size_t>(line.pad)].state;
    state.lh = line.lh;
    state.ly = line.ly;
    state.a_pressed = state.a_pressed || line.a;
    state.rb_pressed = state.rb_pressed || line.rb;
    input.set_pad(line.pad, state);
  }
}

std::optional<std::vector<InputLine>> read_input_file(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  return parse_input_script(in, file.string());
}

}  // namespace nearsight::sim
