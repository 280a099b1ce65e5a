#include "app/input_recording.hpp"

#include <cmath>

#include "pad_script/pad_script.hpp"

namespace nearsight {

InputRecording::InputRecording(std::filesystem::path file, std::ostream& log, FileCalls& calls)
    : file_(std::move(file)), log_(log), calls_(calls) {
  script_ =
      "# Recorded by nearsight --record: the pads of a run from boot. Play it back with\n"
      "# nearsight-sim --input FILE. FRAME PAD LH LY [A] [RB]; a stick holds until the next "
      "line.\n";
}

InputRecording::~InputRecording() {
  if (!saved_all_) save();
}

void InputRecording::frame(std::int64_t frame, const FrameInput& input) {
  frame_ = frame;
  saved_all_ = false;
  for (int pad = 0; pad < kPadCount; ++pad) {
    const PadSlot& slot = input.pads[static_cast<std::size_t>(pad)];
    PadState state = slot.connected ? slot.state : PadState{};
    // The game reads what is not a number as 0; the script must say a number.
    if (std::isnan(state.lh)) state.lh = 0.0;
    if (std::isnan(state.ly)) state.ly = 0.0;
    PadState& held = held_[static_cast<std::size_t>(pad)];
    if (state.lh == held.lh && state.ly == held.ly && !state.a_pressed && !state.rb_pressed) {
      continue;
    }
    held.lh = state.lh;
    held.ly = state.ly;
    append_input_line(script_, {frame, pad, state.lh, state.ly, state.a_pressed, state.rb_pressed});
  }
}

void InputRecording::frame_drawn(const Game& game) {
  const std::int64_t since = frame_ - saved_at_;
  const bool room_change = game.pending_request().type != RoomRequest::Type::none;
  if (since >= kSaveAnyway || (room_change && since >= kSaveAtRoomChange)) save();
}

bool InputRecording::save() {
  saved_at_ = frame_;
  // The frames that ran, for a player who replays it: the last lines may be long before the end.
  const std::string ran = "# " + std::to_string(frame_) + " frames\n";
  if (const auto error = write_file_durably(file_, script_ + ran, 0644, calls_)) {
    // Said once for each new reason, not at every room change.
    if (*error != last_error_) log_ << "nearsight: the recording " << *error << "\n";
    last_error_ = *error;
    return false;
  }
  last_error_.clear();
  saved_all_ = true;
  return true;
}

}  // namespace nearsight
