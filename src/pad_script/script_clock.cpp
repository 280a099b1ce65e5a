/*
 * Reads a start time from text and works out from such a start when a given frame falls.
 * parse_date_time goes through the text once, left to right: its helpers share one position and
 * move it only past what they accept, and any mismatch ends the parse with nullopt. The date and
 * time of day are range-checked only once the whole text is consumed. frame_time keeps no state.
 */
#include "pad_script/script_clock.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

#include "text/number.hpp"

namespace nearsight {

namespace {

using text::parse_number;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Exactly `count` digits at `pos`, moving past them.
std::optional<int> digits(std::string_view text, std::size_t& pos, std::size_t count) {
  // `pos` only ever moves past characters that exist, so this unsigned subtraction cannot wrap.
  if (text.size() - pos < count) return std::nullopt;
  const std::string_view field = text.substr(pos, count);
  // Digits only: the number reader would take a sign, and "-0" is no two-digit hour.
  if (field.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  const auto value = parse_number<int>(field, 0);
  if (!value) return std::nullopt;
  pos += count;
  return value;
}

bool expect(std::string_view text, std::size_t& pos, char c) {
  // A mismatch leaves `pos` where it was, which lets the caller try for an optional character such
  // as the fraction's point.
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

std::optional<DateTime> parse_date_time(std::string_view text) {
  using namespace std::chrono;
  std::size_t pos = 0;
  const auto year = digits(text, pos, 4);
  if (!year || !expect(text, pos, '-')) return std::nullopt;
  const auto month = digits(text, pos, 2);
  if (!month || !expect(text, pos, '-')) return std::nullopt;
  const auto day = digits(text, pos, 2);
  if (!day || !expect(text, pos, 'T')) return std::nullopt;
  const auto hour = digits(text, pos, 2);
  if (!hour || !expect(text, pos, ':')) return std::nullopt;
  const auto minute = digits(text, pos, 2);
  if (!minute || !expect(text, pos, ':')) return std::nullopt;
  const auto second = digits(text, pos, 2);
  if (!second) return std::nullopt;

  std::int64_t micros = 0;
  if (expect(text, pos, '.')) {
    // Digits past the microsecond are read and dropped.
    std::size_t count = 0;
    while (pos + count < text.size() && is_digit(text[pos + count])) ++count;
    if (count == 0) return std::nullopt;
    // The kept digits are scaled up to microseconds: ".25" reads as 25 and four multiplications
    // make it 250000, while ".1234567" keeps 123456. The position still moves past all the digits.
    std::size_t kept = std::min<std::size_t>(count, 6);
    micros = *parse_number<std::int64_t>(text.substr(pos, kept), 0);
    for (; kept < 6; ++kept) micros *= 10;
    pos += count;
  }

  int offset_minutes = 0;
  // The zone is required: a text that ends after the seconds is refused.
  if (pos >= text.size()) return std::nullopt;
  const char zone = text[pos++];
  if (zone == '+' || zone == '-') {
    const auto offset_hour = digits(text, pos, 2);
    if (!offset_hour || !expect(text, pos, ':')) return std::nullopt;
    const auto offset_minute = digits(text, pos, 2);
    if (!offset_minute || *offset_hour > 23 || *offset_minute > 59) return std::nullopt;
    // The sign covers hours and minutes together: "-03:30" is -210 minutes. The final sum carries
    // across days, so 00:30 at +02:00 becomes 22:30 of the day before.
    offset_minutes = (*offset_hour * 60 + *offset_minute) * (zone == '-' ? -1 : 1);
  } else if (zone != 'Z') {
    return std::nullopt;
  }
  if (pos != text.size()) return std::nullopt;

  const year_month_day date{std::chrono::year{*year}, std::chrono::month{unsigned(*month)},
                            std::chrono::day{unsigned(*day)}};
  if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;

  // A local time ahead of UTC by the offset: UTC is the local time minus the offset.
  return DateTime{sys_days{date}} + hours{*hour} + minutes{*minute - offset_minutes} +
         seconds{*second} + microseconds{micros};
}

DateTime frame_time(DateTime start, std::int64_t frame, double frame_ms) {
  // Rounding happens once, on the whole product. At 1000/60 ms a frame, frame 3 falls at 50000
  // microseconds, where adding up three rounded steps of 16667 would give 50001.
  const double micros = static_cast<double>(frame) * frame_ms * 1000.0;
  return start + std::chrono::microseconds{std::llround(micros)};
}

}  // namespace nearsight
