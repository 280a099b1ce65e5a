#pragma once
// The clock of a scripted run (the runner's, the page's, the soak's, the benchmarks'): where it
// starts, as a calendar date-time, and what it reads before each frame.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/types.hpp"

namespace nearsight {

// Where a scripted run's clock starts unless told: 2030-01-01T00:00:00Z.
inline constexpr DateTime kDefaultClockStart{std::chrono::sys_days{std::chrono::year_month_day{
    std::chrono::year{2030}, std::chrono::January, std::chrono::day{1}}}};

// `YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)`, as UTC. The date must exist (no February 30),
// seconds run to 59 (the clock knows no leap seconds), and digits of the fraction past the
// microsecond are dropped. Anything else: nullopt.
std::optional<DateTime> parse_date_time(std::string_view text);

// What the clock reads before frame `frame` (1 is the first): `start` plus `frame` x `frame_ms`,
// rounded to the microsecond. Computed from the frame number, so a long run does not drift.
DateTime frame_time(DateTime start, std::int64_t frame, double frame_ms);

}  // namespace nearsight
