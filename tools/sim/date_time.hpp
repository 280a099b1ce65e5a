#pragma once
// Reading the calendar date-times the runner's clock starts from.

#include <optional>
#include <string_view>

#include "platform/types.hpp"

namespace nearsight::sim {

// `YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)`, as UTC. The date must exist (no February 30),
// seconds run to 59 (the clock knows no leap seconds), and digits of the fraction past the
// microsecond are dropped. Anything else: nullopt.
std::optional<DateTime> parse_date_time(std::string_view text);

}  // namespace nearsight::sim
