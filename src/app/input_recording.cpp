#include "app/input_recording.hpp"

#include <charconv>

#include "level/shown_text.hpp"
#include "pad_script/pad_script.hpp"

namespace nearsight {

namespace {

constexpr std::string_view kHeader =
    "# Recorded by nearsight --record: the pads of a run from boot. Play it back with\n"
    "# nearsight-sim --input FILE. FRAME PAD LH LY [A] [RB]; a stick holds until the next line.\n";

// Room for the lines of the frames between two saves: five pads changing every frame for
// `kSaveAnyway` frames take some 70 KiB. A save that waits for a slow disk makes the buffers
// grow, once, rather than lose a line.
constexpr std::size_t kBufferRoom = 256 * 1024;

void append_whole(std::string& out, std::int64_t value) {
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, end);
}

// The last line: the frames that ran, for a player who replays it, as the last lines of pads
// may be long before the end.
void append_frames_line(std::string& out, std::int64_t frames) {
  out += "# ";
  append_whole(out, frames);
  out += " frames\n";
}

}  // namespace

InputRecording::InputRecording(std::filesystem::path file, std::ostream& log, DiskWriter& writer,
                               FileCalls& calls)
    : file_(std::move(file)), log_(log), writer_(writer), calls_(calls) {
  lines_.reserve(kBufferRoom);
  taken_.reserve(kBufferRoom);
  out_.reserve(kBufferRoom);
}

InputRecording::~InputRecording() {
  if (!closed_) close();
}

void InputRecording::say(const std::string& line) {
  log_ << "nearsight: the recording " + line + "\n" << std::flush;
}

bool InputRecording::start() {
  std::string first(kHeader);
  end_of_lines_ = static_cast<off_t>(first.size());
  append_frames_line(first, 0);
  if (const auto error = write_file_durably_and_keep_open(file_, first, 0644, fd_, calls_)) {
    say(*error);
    closed_ = true;
    return false;
  }
  return true;
}

void InputRecording::frame(std::int64_t frame, const FrameInput& input) {
  frame_ = frame;
  for (int pad = 0; pad < kPadCount; ++pad) {
    const auto slot = static_cast<std::size_t>(pad);
    append_pad_change(lines_, frame, pad, input.pads[slot], held_[slot]);
  }
}

void InputRecording::frame_drawn(const Game& game) {
  frame_done(game.pending_request().type != RoomRequest::Type::none);
}

void InputRecording::frame_done(bool room_change) {
  const std::int64_t since = frame_ - saved_at_;
  if (since >= kSaveAnyway || (room_change && since >= kSaveAtRoomChange)) save();
}

void InputRecording::save() {
  if (fd_ < 0) return;
  saved_at_ = frame_;
  const std::lock_guard lock(mutex_);
  if (taken_.empty()) {
    taken_.swap(lines_);
  } else {
    // The writer has not come to the last save yet: the disk is slow.
    taken_ += lines_;
    lines_.clear();
  }
  taken_frames_ = frame_;
  if (writing_) return;  // the writer's write goes on to these
  writing_ = true;
  writer_.hand_over([this] { write_taken(); });
}

void InputRecording::write_taken() {
  for (;;) {
    std::int64_t frames = 0;
    {
      const std::lock_guard lock(mutex_);
      if (out_.empty()) {
        out_.swap(taken_);
      } else {
        out_ += taken_;  // after a write that failed
        taken_.clear();
      }
      frames = taken_frames_;
    }
    const std::size_t lines = out_.size();
    append_frames_line(out_, frames);
    const auto error = write_at_durably(file_, fd_, end_of_lines_, out_, calls_);
    out_.resize(lines);
    if (error) {
      // Said once for each new reason, not at every save; the lines stay for the next one.
      if (*error != last_error_) say(*error);
      last_error_ = *error;
    } else {
      end_of_lines_ += static_cast<off_t>(lines);
      out_.clear();
      written_frames_ = frames;
      last_error_.clear();
    }
    const std::lock_guard lock(mutex_);
    if (error || taken_frames_ == frames) {
      writing_ = false;
      return;
    }
  }
}

bool InputRecording::wait() {
  writer_.wait();
  const std::lock_guard lock(mutex_);
  return !writing_ && written_frames_ == taken_frames_ && taken_.empty() && out_.empty();
}

bool InputRecording::close() {
  if (closed_) return true;
  closed_ = true;
  save();
  const bool whole = wait();
  if (!whole) {
    say(shown_path(file_) + " is cut short: frames " + std::to_string(written_frames_ + 1) +
        " to " + std::to_string(frame_) + " are not in it (" + last_error_ + ")");
  }
  if (fd_ < 0) return whole;
  const bool closed = calls_.close(fd_) == 0;
  fd_ = -1;
  if (whole && !closed) say(shown_path(file_) + ": closing it failed; it may be cut short");
  return whole && closed;
}

}  // namespace nearsight
