#include "flow/run_timer.hpp"

#include <charconv>

namespace nearsight {

namespace {

// The decimal digits of `value`, with a "0" in front below 10.
void two_digit_field(std::string& field, std::int64_t value) {
  char digits[24];
  char* out = digits;
  if (value < 10) *out++ = '0';
  out = std::to_chars(out, digits + sizeof digits, value).ptr;
  field.assign(digits, out);
}

}  // namespace

void RunTimer::build(DateTime T, DateTime now) {
  constexpr std::int64_t kMicrosPerSecond = 1'000'000;
  constexpr std::int64_t kMicrosPerMinute = 60 * kMicrosPerSecond;
  // One reading, both spans taken to it. Whole microseconds make the divisions exact where the
  // spans' fractions would round.
  std::int64_t elapsed = (now - T).count();
  if (elapsed < 0) elapsed = 0;
  mins = elapsed / kMicrosPerMinute;
  secs = static_cast<int>((elapsed - mins * kMicrosPerMinute) / kMicrosPerSecond);
  two_digit_field(draw_minutes, mins);
  two_digit_field(draw_seconds, secs);
  time_str.assign(draw_minutes);
  time_str.push_back(':');
  time_str.append(draw_seconds);
}

}  // namespace nearsight
