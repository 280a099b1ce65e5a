/*
 * Turns pad input into script text and script text back into pad input. On the writing side,
 * append_pad_change decides whether a frame has news and hands it to append_input_line, which
 * formats numbers so that the parser gets the same values back. On the reading side, files and
 * streams end up in the string_view parser, which throws at the first faulty line. InputPlayer
 * walks the parsed lines once, front to back, so its frames must be asked for in increasing order.
 */
#include "pad_script/pad_script.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "text/lines.hpp"
#include "text/number.hpp"

namespace nearsight {

namespace {

using text::parse_number;
using text::quoted;

// The shortest text that reads back as the very same double, as parse_number reads it.
void append_number(std::string& out, double value) {
  char buffer[32];
#if defined(__cpp_lib_to_chars)
  // The shortest form of a double takes at most 24 characters, so the buffer cannot run out.
  // to_chars writes no terminator, hence the append by range.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, end);
#else
  // A C++ library without to_chars for reals (the browser build's): the fewest digits that read
  // back as the same double.
  for (int digits = 1; digits <= 17; ++digits) {
    // 17 significant digits identify any finite double, so the loop ends on an exact text: 0.1
    // stops at one digit, a third needs 16.
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
    if (std::strtod(buffer, nullptr) == value) break;
  }
  out.append(buffer);
#endif
}

void append_whole(std::string& out, std::int64_t value) {
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, end);
}

}  // namespace

void append_pad_change(std::string& out, std::int64_t frame, int pad, const PadSlot& slot,
                       PadState& held) {
  PadState state = slot.connected ? slot.state : PadState{};
  // The game reads what is not a number as 0; the script must say a number.
  if (std::isnan(state.lh)) state.lh = 0.0;
  if (std::isnan(state.ly)) state.ly = 0.0;
  // NaN had to go before this test: it equals nothing, itself included, and would write a line
  // every frame. Presses are events, so they are written even with the stick at rest, and only the
  // stick is remembered in `held`. A stick pushed to (1, 0) in frame 5 and kept there gives one
  // line, at frame 5.
  if (state.lh == held.lh && state.ly == held.ly && !state.a_pressed && !state.rb_pressed) return;
  held.lh = state.lh;
  held.ly = state.ly;
  append_input_line(out, {frame, pad, state.lh, state.ly, state.a_pressed, state.rb_pressed});
}

void append_input_line(std::string& out, const InputLine& line) {
  append_whole(out, line.frame);
  out += ' ';
  append_whole(out, line.pad);
  out += ' ';
  append_number(out, line.lh);
  out += ' ';
  append_number(out, line.ly);
  if (line.a) out += " A";
  if (line.rb) out += " RB";
  out += '\n';
}

void append_input_comment(std::string& out, std::string_view text) {
  text::Lines lines(text);
  std::string_view line;
  while (lines.next(line)) {
    // An empty line becomes a bare "#", without a trailing space.
    out += line.empty() ? "#" : "# ";
    out += line;
    out += '\n';
  }
}

std::vector<InputLine> parse_input_script(std::string_view text, std::string_view name) {
  std::vector<InputLine> lines;
  std::vector<std::string_view> words;
  text::Lines reader(text);
  std::string_view here;
  std::int64_t last_frame = 1;
  // Builds the error and leaves the throw to the caller. The reader is captured by reference, so
  // the message carries the number of the line being read.
  const auto fail = [&](const std::string& what) {
    return InputError(std::string(name) + ": line " + std::to_string(reader.number()) + ": " +
                      what);
  };

  while (reader.next(here)) {
    text::split_words(here, words);
    if (words.empty()) continue;
    if (words.size() < 4) throw fail("expected FRAME PAD LH LY [A] [RB]");

    InputLine line;
    const auto frame = parse_number<std::int64_t>(words[0], 1);
    if (!frame)
      throw fail("the frame must be a whole number of at least 1, not " + quoted(words[0]));
    // Equal frames pass, since two pads may change in the same frame: 5, 5, 8 is accepted, 5, 4 is
    // not.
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

    // Buttons may come in any order and may repeat: "RB A" and "A A" both parse.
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
  return lines;
}

std::vector<InputLine> parse_input_script(std::istream& in, std::string_view name) {
  const std::optional<std::string> text = text::read_rest(in);
  if (!text) throw InputError(std::string(name) + ": cannot be read");
  // The parsed lines hold numbers and flags, no views, so they outlive the local text.
  return parse_input_script(std::string_view(*text), name);
}

void InputPlayer::apply(std::int64_t frame, FrameInput& input) {
  input.release_buttons();
  // Lines of frames that were passed over are caught up here: going from frame 4 straight to 7
  // applies those of 5, 6 and 7, the last stick position winning and the presses adding up.
  while (next_ < lines_.size() && lines_[next_].frame <= frame) {
    const InputLine& line = lines_[next_++];
    // Lines can reach the player without going through the parser, so the pad is checked again
    // before it is used as an index.
    if (line.pad < 0 || line.pad >= kPadCount) continue;
    // Starts from the pad as it stands, so that a press from an earlier line of this call
    // survives.
    PadState state = input.pads[static_cast<std::size_t>(line.pad)].state;
    state.lh = line.lh;
    state.ly = line.ly;
    state.a_pressed = state.a_pressed || line.a;
    state.rb_pressed = state.rb_pressed || line.rb;
    input.set_pad(line.pad, state);
  }
}

std::optional<std::vector<InputLine>> read_input_file(const std::filesystem::path& file) {
  // Binary mode hands the line endings to the text reader unconverted.
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return parse_input_script(in, file.string());
}

}  // namespace nearsight
