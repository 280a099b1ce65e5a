/*
 * Keeps a run as text while it is played, reads that text back, and checks it by playing it
 * through a fresh game. The writer stores a clock reading only where the steady 1/60 s prediction
 * from the last stored one is not good enough, and the reader repeats the same prediction, so both
 * sides must go on sharing one frame-time function. On the writing side begin comes first, then
 * one call per frame, with flag touches reported after their frame and restarts between frames.
 * The parsed playback feeds the replayer, which the final check steps frame by frame against the
 * recorded splits.
 */
#include "app/run_pads.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "adapters/recording/recording.hpp"
#include "flow/game.hpp"
#include "text/lines.hpp"
#include "text/number.hpp"

namespace nearsight {

namespace {

constexpr std::string_view kHeader = "nearsight-run-pads 1";

// How far the clock runs on in `frames` frames of 1/60 s, as a steady clock's frames do.
std::int64_t frames_of_time(std::int64_t frames) {
  return (frame_clock(DateTime{}, frames) - DateTime{}).count();
}

// Division truncates toward zero, so -400 and 400 microseconds would both give second 0; -1 for
// negatives keeps the two sides of zero apart.
std::int64_t whole_seconds(std::int64_t micros) { return micros < 0 ? -1 : micros / 1'000'000; }

void append_number(std::string& out, std::int64_t value) {
  // The longest 64-bit value takes 20 characters with its sign, so to_chars cannot run out of room
  // and its error needs no check.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

}  // namespace

void RunPads::begin(int pad, DateTime T, std::string_view about) {
  recording_ = true;
  pad_ = pad;
  T_ = T;
  script_.clear();
  // A run of ten minutes held on a stick that moves every frame: written without growing.
  script_.reserve(1 << 20);
  script_ += "# ";
  script_ += kHeader;
  script_ += '\n';
  append_input_comment(script_, about);
  frame_ = 0;
  held_ = {};
  // An anchor of frame 0 at time 0 predicts what a replay assumes before its first clock line.
  anchor_frame_ = 0;
  anchor_elapsed_ = 0;
  elapsed_ = 0;
  anchored_ = false;
}

void RunPads::drop() {
  recording_ = false;
  script_.clear();
  frame_ = 0;
}

// Moves the anchor to the current frame, so later predictions start from this reading. At most one
// line per frame may be written, since read refuses a repeated frame number.
void RunPads::clock_line(std::int64_t elapsed) {
  script_ += "# clock ";
  append_number(script_, frame_);
  script_ += ' ';
  append_number(script_, elapsed);
  script_ += '\n';
  anchor_frame_ = frame_;
  anchor_elapsed_ = elapsed;
  anchored_ = true;
}

void RunPads::frame(const FrameInput& input) {
  if (!recording_) return;
  ++frame_;
  anchored_ = false;
  // The run's pad is pad 0 of its pads.
  append_pad_change(script_, frame_, 0, input.pads[static_cast<std::size_t>(pad_)], held_);
  elapsed_ = (input.clock - T_).count();
  const std::int64_t predicted = anchor_elapsed_ + frames_of_time(frame_ - anchor_frame_);
  // The second test catches small drifts that show: 999,000 against a predicted 1,000,000 is well
  // within kDrift, but the timer would read 0 seconds instead of 1.
  if (std::llabs(elapsed_ - predicted) > kDrift ||
      whole_seconds(elapsed_) != whole_seconds(predicted)) {
    clock_line(elapsed_);
  }
}

void RunPads::flag_touched() {
  // Even a drift within kDrift would spoil a split compared to the millisecond, so the exact
  // reading is written unless this frame already has it.
  if (recording_ && !anchored_) clock_line(elapsed_);
}

void RunPads::restarted() {
  if (!recording_) return;
  script_ += "# restart ";
  append_number(script_, frame_ + 1);
  script_ += '\n';
}

std::string RunPads::finish() {
  script_ += "# frames ";
  append_number(script_, frame_);
  script_ += '\n';
  std::string done = std::move(script_);
  // Also puts the moved-from string back into a known state and sets the frame count to 0.
  drop();
  return done;
}

std::optional<RunPlayback> RunPlayback::read(std::string_view text) {
  RunPlayback playback;
  try {
    playback.lines = parse_input_script(text, "the run's pads");
  } catch (const InputError&) {
    return std::nullopt;
  }
  text::Lines lines(text);
  std::string_view line;
  std::vector<std::string_view> words;
  bool headed = false;
  bool ended = false;
  while (lines.next(line)) {
    const std::string_view said = text::trimmed(line);
    if (!said.starts_with('#')) continue;
    text::split_words(said.substr(1), words);
    if (!headed) {
      if (text::trimmed(said.substr(1)) != kHeader) return std::nullopt;
      headed = true;
      continue;
    }
    if (ended) return std::nullopt;  // nothing after the last line
    if (words.size() == 3 && words[0] == "clock") {
      const auto frame = text::parse_number<std::int64_t>(words[1]);
      const auto elapsed = text::parse_number<std::int64_t>(words[2]);
      if (!frame || !elapsed || *frame < 1) return std::nullopt;
      // Frames must strictly increase, because the lookups by frame are binary searches.
      if (!playback.clocks.empty() && *frame <= playback.clocks.back().frame) return std::nullopt;
      playback.clocks.push_back({*frame, *elapsed});
    } else if (words.size() == 2 && words[0] == "restart") {
      const auto frame = text::parse_number<std::int64_t>(words[1]);
      if (!frame || *frame < 1) return std::nullopt;
      if (!playback.restarts.empty() && *frame <= playback.restarts.back()) return std::nullopt;
      playback.restarts.push_back(*frame);
    } else if (words.size() == 2 && words[0] == "frames") {
      const auto frames = text::parse_number<std::int64_t>(words[1]);
      if (!frames || *frames < 1) return std::nullopt;
      playback.frames = *frames;
      ended = true;
    }
  }
  if (!ended) return std::nullopt;
  if (!playback.lines.empty() && playback.lines.back().frame > playback.frames) return std::nullopt;
  return playback;
}

std::int64_t RunPlayback::elapsed(std::int64_t frame) const {
  // Finds the first clock after the frame, so the one before it applies. With clocks at frames 10
  // (200,000) and 50, frame 13 gives 200,000 plus three frames, about 250,000.
  const auto after = std::upper_bound(clocks.begin(), clocks.end(), frame,
                                      [](std::int64_t f, const Clock& c) { return f < c.frame; });
  if (after == clocks.begin()) return frames_of_time(frame);
  const Clock& last = *std::prev(after);
  return last.elapsed + frames_of_time(frame - last.frame);
}

bool RunPlayback::restarts_before(std::int64_t frame) const {
  return std::binary_search(restarts.begin(), restarts.end(), frame);
}

void RunReplayer::apply(std::int64_t frame, FrameInput& input) {
  player_.apply(frame, input);
  // The cursor only moves forward, so frames must be applied in ascending order; the result is
  // then the same as that of elapsed.
  while (next_clock_ < playback_.clocks.size() && playback_.clocks[next_clock_].frame <= frame) {
    ++next_clock_;
  }
  std::int64_t elapsed = frames_of_time(frame);
  if (next_clock_ > 0) {
    const RunPlayback::Clock& last = playback_.clocks[next_clock_ - 1];
    elapsed = last.elapsed + frames_of_time(frame - last.frame);
  }
  input.clock = start_ + std::chrono::microseconds{elapsed};
}

std::optional<std::string> replay_fault(const RoomSequence& rooms, const SpriteCatalog& sprites,
                                        const RunRecord& run, const RunPlayback& playback) {
  // The front and back of the splits are read below, so an empty list has to end here.
  if (run.splits.empty()) return "the run has no levels";
  const auto first = find_room(rooms, run.splits.front().room);
  if (!first) return "the levels no longer hold " + run.splits.front().room;
  RecordingPlatform platform;
  const DateTime start{};
  Game game(rooms, sprites, platform.platform(), start);
  game.start(*first);
  RunReplayer replayer(playback, start);
  FrameInput input;
  std::size_t reached = 0;
  std::optional<std::string> fault;
  const int completion = static_cast<int>(rooms.size()) - 1;
  bool completed = false;
  for (std::int64_t frame = 1; frame <= playback.frames && !fault && !completed; ++frame) {
    // The restart is carried out before the frame's input is applied, matching its place between
    // two frames in the recording.
    if (playback.restarts_before(frame)) {
      game.room().request_restart();
      game.act_on_request();
    }
    replayer.apply(frame, input);
    platform.step(game, input, [&](const Game& drawn) {
      const RoomRequest& request = drawn.pending_request();
      if (request.type != RoomRequest::Type::next) {
        // Restarts during the run are part of it; only one pending in the last frame means the end
        // was missed.
        if (request.type != RoomRequest::Type::none && frame == playback.frames) {
          fault = drawn.room().layout().name + " went another way: it restarted at the end";
        }
        return;
      }
      const std::string& room = drawn.room().layout().name;
      const std::int64_t ms = (drawn.room().services().now() - start).count() / 1000;
      if (reached >= run.splits.size() || run.splits[reached].room != room) {
        fault = room + " went another way: its flag came where the run had none";
        return;
      }
      if (run.splits[reached].ms != ms) {
        fault = room + " went another way: its flag came at another time";
        return;
      }
      ++reached;
      // The completion room is the last in the sequence: with 12 rooms it has index 11, so the
      // flag of room 10 must use up the splits in the very last frame.
      if (drawn.room().index() + 1 == completion) {
        completed = reached == run.splits.size() && frame == playback.frames;
        if (!completed) fault = room + " went another way: the run ended early";
      }
    });
  }
  if (fault) return fault;
  if (!completed) {
    const std::string& room =
        reached < run.splits.size() ? run.splits[reached].room : run.splits.back().room;
    return room + " went another way: its flag was not reached";
  }
  return std::nullopt;
}

}  // namespace nearsight
