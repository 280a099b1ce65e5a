#include "app/practice.hpp"

namespace nearsight {

bool Practice::can_practise(int index) const {
  return is_level_room(index, game_.room().rooms().size());
}

void Practice::start(int index, int pad) {
  if (!can_practise(index)) return;
  watch_.abandon();
  active_ = true;
  level_ = index;
  pad_ = pad;
  // The practice's clock begins where the game's last frame read.
  base_ = game_.room().services().now();
  frames_ = 0;
  clock_ = base_;
  begin_attempt();
}

void Practice::stop() {
  active_ = false;
  result_.reset();
}

void Practice::begin_attempt() {
  result_.reset();
  SharedState& shared = game_.shared();
  shared.padnumber = pad_;
  shared.T = clock_;
  // As the title leaves it for the levels of a run.
  shared.selected_font = Font::font0;
  game_.start(level_);
  records_.practice_begun(levels_, game_.room().layout().name);
}

DateTime Practice::next_clock() {
  ++frames_;
  clock_ = frame_clock(base_, frames_);
  return clock_;
}

std::int64_t Practice::attempt_ms() const {
  return std::max<std::int64_t>(0, (clock_ - game_.shared().T).count() / 1000);
}

void Practice::frame_drawn(const Game& game) {
  if (!active_ || result_) return;
  const RoomRequest& request = game.pending_request();
  if (request.type == RoomRequest::Type::restart) {
    // The room is entered again after this frame: the new attempt's time starts from here.
    game_.shared().T = clock_;
    records_.practice_begun(levels_, game.room().layout().name);
    return;
  }
  if (request.type != RoomRequest::Type::next) return;
  const std::string& room = game.room().layout().name;
  const std::int64_t ms = attempt_ms();
  result_ = practice_result(levels_, room, ms, records_.runs(), records_.practice());
  records_.practice_finished(levels_, room, ms);
  // The flag's next room is not taken: the attempt ends in its own room.
  game_.room().clear_request();
}

void Practice::again() {
  if (active_) begin_attempt();
}

void Practice::next_level() {
  if (!active_ || !has_next_level()) return;
  ++level_;
  begin_attempt();
}

}  // namespace nearsight
