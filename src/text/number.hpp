#pragma once
// Reading numbers from command lines and scripts. Every program reads its numbers here, so
// that a number is the same thing in each of them: the whole word as std::from_chars reads it, in
// the range the reader asks for. So no space around it, no '+', no hexadecimal, no "12px"; a
// real number is finite, so "inf" and "nan" are not numbers. A value outside the range, or one
// that its type cannot hold, is refused like a word that is no number at all.

#include <cerrno>
#include <charconv>
#include <cmath>
#include <concepts>
#include <cstdlib>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace nearsight::text {

template <class T>
concept Number = (std::integral<T> && !std::same_as<T, bool>) || std::floating_point<T>;

namespace detail {
// Whether the whole word is a T, as std::from_chars reads it.
template <Number T>
bool read_whole(std::string_view word, T& value) {
  const char* const end = word.data() + word.size();
#if !defined(__cpp_lib_to_chars)
  // A C++ library without from_chars for real numbers (the browser build's): strtod, which
  // reads the C locale's numbers there, on the words that from_chars takes, so not on a space,
  // a '+' or hexadecimal, which strtod would take too.
  if constexpr (std::floating_point<T>) {
    if (word.empty() || word.front() == '+' || word.find_first_of(" \t\n\v\f\rxX") != word.npos)
      return false;
    const std::string text(word);
    char* stop = nullptr;
    errno = 0;
    const long double read = std::strtold(text.c_str(), &stop);
    if (errno == ERANGE || stop != text.c_str() + text.size()) return false;
    if (std::isfinite(read) &&
        (read > std::numeric_limits<T>::max() || read < std::numeric_limits<T>::lowest()))
      return false;
    value = static_cast<T>(read);
    return true;
  } else {
    const auto [stop, error] = std::from_chars(word.data(), end, value);
    return error == std::errc{} && stop == end;
  }
#else
  const auto [stop, error] = std::from_chars(word.data(), end, value);
  return error == std::errc{} && stop == end;
#endif
}
}  // namespace detail

// The whole word as a T from `min` to `max` (both included), or none.
template <Number T>
std::optional<T> parse_number(std::string_view word, T min = std::numeric_limits<T>::lowest(),
                              T max = std::numeric_limits<T>::max()) {
  T value{};
  if (!detail::read_whole(word, value)) return std::nullopt;
  if constexpr (std::floating_point<T>) {
    if (!std::isfinite(value)) return std::nullopt;
  }
  if (value < min || value > max) return std::nullopt;
  return value;
}

namespace detail {
// The text of a bound, or empty for none (the type's own limit).
template <Number T>
std::string bound_text(T value, T limit) {
  if (value == limit) return {};
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}
std::string number_wanted(bool whole, const std::string& min, const std::string& max);
}  // namespace detail

// What parse_number(word, min, max) takes, said for a message: "a whole number",
// "a whole number, 1 or more", "a whole number from 0 to 4", "a number, 10 or less".
template <Number T>
std::string number_wanted(T min = std::numeric_limits<T>::lowest(),
                          T max = std::numeric_limits<T>::max()) {
  return detail::number_wanted(std::integral<T>,
                               detail::bound_text(min, std::numeric_limits<T>::lowest()),
                               detail::bound_text(max, std::numeric_limits<T>::max()));
}

// A word that is not the number asked for; the message says what was wanted and what was given:
// expected a whole number from 0 to 4, not "5"
class NumberError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole word as a T from `min` to `max`; throws NumberError.
template <Number T>
T read_number(std::string_view word, T min = std::numeric_limits<T>::lowest(),
              T max = std::numeric_limits<T>::max()) {
  if (const std::optional<T> value = parse_number<T>(word, min, max)) return *value;
  throw NumberError("expected " + number_wanted<T>(min, max) + ", not \"" + std::string(word) +
                    "\"");
}

}  // namespace nearsight::text
