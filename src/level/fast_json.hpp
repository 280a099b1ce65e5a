#pragma once
// The fast way to a map's document: simdjson (Debian's libsimdjson-dev) parses a map's text many
// times faster than the precise reader (json_text.hpp) builds its document, and the map reader
// reads either document the same way (json_reading.hpp). The fast document is taken only where
// it is sure to read as the precise one would: a text simdjson refuses, or one that gives a key
// twice in one object or nests nearly as deep as the limit (both of which simdjson lets
// through), is left to the precise reader, and so is a map in which the reader finds a fault.
// Every message about a map is therefore the precise reader's own, its line and column
// included. Where simdjson is not built in (the browser build), every map is read precisely.

#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nearsight {

// A value of the fast document, valid until its parser parses again.
class FastJson {
 public:
  explicit FastJson(simdjson::dom::element element) : element_(element) {}
  [[nodiscard]] simdjson::dom::element element() const { return element_; }
  [[nodiscard]] simdjson::dom::element_type type() const { return element_.type(); }

 private:
  simdjson::dom::element element_;
};

// The answers of json_reading.hpp, each as the precise document gives it. There a number written
// without a fraction or exponent is an integer, unsigned when it is not negative; here it is a
// signed integer unless it is above the signed range.
inline bool is_object(FastJson value) {
  return value.type() == simdjson::dom::element_type::OBJECT;
}
inline bool is_array(FastJson value) { return value.type() == simdjson::dom::element_type::ARRAY; }
inline bool is_string(FastJson value) {
  return value.type() == simdjson::dom::element_type::STRING;
}
inline bool is_integer(FastJson value) {
  return value.type() == simdjson::dom::element_type::INT64 ||
         value.type() == simdjson::dom::element_type::UINT64;
}
inline bool is_number(FastJson value) {
  return is_integer(value) || value.type() == simdjson::dom::element_type::DOUBLE;
}
inline bool is_boolean(FastJson value) { return value.type() == simdjson::dom::element_type::BOOL; }
std::string_view text_of(FastJson value);
std::int64_t integer_of(FastJson value);
std::uint64_t unsigned_of(FastJson value);
inline bool is_unsigned(FastJson value) {
  return value.type() == simdjson::dom::element_type::UINT64 ||
         (value.type() == simdjson::dom::element_type::INT64 && integer_of(value) >= 0);
}
double number_of(FastJson value);
bool boolean_of(FastJson value);
std::optional<FastJson> member(FastJson object, std::string_view key);
std::size_t size_of(FastJson array);
// Only in messages, and a fast document's messages are never shown, except for an integer's
// text in a place (an object's id), which is the precise one's.
std::string dump(FastJson value);
std::string describe(FastJson value);

// The elements of an array, in order.
class FastItems {
 public:
  class iterator {
   public:
    explicit iterator(simdjson::dom::array::iterator at) : at_(at) {}
    FastJson operator*() const { return FastJson(*at_); }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator!=(const iterator& other) const { return at_ != other.at_; }

   private:
    simdjson::dom::array::iterator at_;
  };
  explicit FastItems(simdjson::dom::array array) : array_(array) {}
  [[nodiscard]] iterator begin() const { return iterator(array_.begin()); }
  [[nodiscard]] iterator end() const { return iterator(array_.end()); }

 private:
  simdjson::dom::array array_;
};
FastItems items(FastJson array);

// Parses map texts one after another, reusing its buffers.
class FastParser {
 public:
  // The document of `text`, or nothing where it is left to the precise reader. Valid until the
  // next parse.
  std::optional<FastJson> parse(std::string_view text);

 private:
  simdjson::dom::parser parser_;
  std::vector<std::string_view> keys_;  // the keys of the objects being looked at
};

}  // namespace nearsight
