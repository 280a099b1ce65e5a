#pragma once
// Reading numbers from the runner's arguments and pad scripts, and quoting them back in messages.

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace nearsight::sim {

// The whole word as a number of type T, or none: no sign or space around it is skipped.
template <class T>
std::optional<T> parse_number(std::string_view word) {
  T value{};
  const char* end = word.data() + word.size();
  const auto [ptr, error] = std::from_chars(word.data(), end, value);
  if (error != std::errc{} || ptr != end) return std::nullopt;
  return value;
}

inline std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace nearsight::sim
