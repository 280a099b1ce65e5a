#pragma once
// The run timer: the wall-clock time from the run's start `T` to one clock reading, as the text
// "MM:SS" (minutes with at least two digits and no upper limit, seconds always two).

#include <cstdint>
#include <string>

#include "platform/types.hpp"

namespace nearsight {

struct RunTimer {
  std::int64_t mins = 0;
  int secs = 0;
  std::string draw_minutes;
  std::string draw_seconds;
  std::string time_str;

  // Builds every field anew from `T` to `now`. A clock reading before `T` (a clock set back
  // during a run) counts as no time at all. Allocates nothing once the strings have room.
  void build(DateTime T, DateTime now);
};

}  // namespace nearsight
