#include "app/frame_loop.hpp"

#include <algorithm>

namespace nearsight {

void FrameLoop::window_seen(bool seen) {
  if (seen) {
    paused_ = false;
  } else if (!paused_) {
    paused_ = true;
    last_.reset();
  }
}

FrameLoop::Turn FrameLoop::next(Clock::time_point now) {
  if (paused_) return {};
  if (!last_) {
    // Nothing is owed from before: the first frame, or the first since the window showed again.
    const bool resumed = started_;
    step_.drop_backlog();
    last_ = now;
    started_ = true;
    return {Turn::Do::run, 1, {}, resumed};
  }
  const int due = step_.advance(now - *last_);
  last_ = now;
  if (due > 0) return {Turn::Do::run, due, {}, false};
  // Early for the next frame: a display faster than 60 Hz, or no vsync at all. Sleeping keeps the
  // loop off the processor; a millisecond late is made up by the count.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(step_.until_next());
  return {Turn::Do::sleep, 0, std::max(wait, std::chrono::milliseconds(1)), false};
}

}  // namespace nearsight
