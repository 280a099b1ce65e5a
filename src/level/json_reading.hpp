#pragma once
// Reading values out of a map's JSON, each by a reader of its type that refuses what does not
// fit with a message built in one way: `FILE: ITEM: PROPERTY: problem (LAYER)`, the parts that
// are empty left out. `Place` carries those parts down the map as it is read (and gives
// rooms.txt's messages their line).
//
// The readers serve either document the loader reads a map into (see fast_json.hpp): the
// precise one (nlohmann::json, whose messages are the ones shown) and the fast one. Each kind of
// value answers the same few questions through free functions found beside it: is_object,
// is_array, is_string, is_number, is_integer (a number written without a fraction or exponent
// that fits 64 bits), is_unsigned (such a number above the signed range), is_boolean;
// text_of, number_of, integer_of, unsigned_of, boolean_of; member (an optional, empty when
// absent), items (the elements of an array, in order), size_of (an array's length); dump (the
// value as JSON text) and describe.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "level/level_error.hpp"
#include "level/shown_text.hpp"

namespace nearsight {

class Place {
 public:
  // `file` as it is to be shown (see shown_path).
  explicit Place(std::string file) : file_(std::move(file)) {}

  // The same place inside a layer, on an item (an object, a tileset, a tileset's tile), at a
  // cell of the layer (`row r, column c`), or at one of the item's properties.
  [[nodiscard]] Place in_layer(std::string label) const;
  [[nodiscard]] Place at(std::string item) const;
  [[nodiscard]] Place at_cell(std::int64_t row, std::int64_t column) const;
  [[nodiscard]] Place at_property(std::string label) const;

  // `FILE: ITEM (LAYER)`: the place as another message cites it.
  [[nodiscard]] std::string text() const;
  [[nodiscard]] const std::string& file() const { return file_; }

  // `FILE: ITEM: PROPERTY: problem (LAYER)`, the parts that are empty left out; fail throws it
  // as a LevelError.
  [[nodiscard]] std::string message(const std::string& problem) const;
  [[noreturn]] void fail(const std::string& problem) const;

 private:
  std::string file_;
  std::string layer_;
  std::string item_;
  std::string property_;
};

// A whole-number range, inclusive at both ends.
struct WholeRange {
  std::int64_t min;
  std::int64_t max;
};

bool is_whole(double value);

// ---- the precise document's answers ---------------------------------------------------------

// A value of the precise document: a view of one of nlohmann's nodes, valid while the document
// lives. Views, of either document, are passed and returned by value.
class PreciseJson {
 public:
  explicit PreciseJson(const nlohmann::json& node) : node_(&node) {}
  [[nodiscard]] const nlohmann::json& node() const { return *node_; }

 private:
  const nlohmann::json* node_;
};

inline bool is_object(PreciseJson value) { return value.node().is_object(); }
inline bool is_array(PreciseJson value) { return value.node().is_array(); }
inline bool is_string(PreciseJson value) { return value.node().is_string(); }
inline bool is_number(PreciseJson value) { return value.node().is_number(); }
inline bool is_integer(PreciseJson value) { return value.node().is_number_integer(); }
inline bool is_unsigned(PreciseJson value) { return value.node().is_number_unsigned(); }
inline bool is_boolean(PreciseJson value) { return value.node().is_boolean(); }
inline std::string_view text_of(PreciseJson value) {
  return value.node().get_ref<const std::string&>();
}
inline double number_of(PreciseJson value) { return value.node().get<double>(); }
inline std::int64_t integer_of(PreciseJson value) { return value.node().get<std::int64_t>(); }
inline std::uint64_t unsigned_of(PreciseJson value) { return value.node().get<std::uint64_t>(); }
inline bool boolean_of(PreciseJson value) { return value.node().get<bool>(); }
// `object[key]`, or nothing when `object` is not an object or has no such key.
std::optional<PreciseJson> member(PreciseJson object, std::string_view key);
inline std::size_t size_of(PreciseJson array) { return array.node().size(); }
inline std::string dump(PreciseJson value) { return value.node().dump(); }
// A JSON value as a message shows it: numbers as written, strings quoted, anything big only by
// its kind.
std::string describe(PreciseJson value);

// The elements of an array, in order.
class PreciseItems {
 public:
  class iterator {
   public:
    explicit iterator(nlohmann::json::const_iterator at) : at_(at) {}
    PreciseJson operator*() const { return PreciseJson(*at_); }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator!=(const iterator& other) const { return at_ != other.at_; }

   private:
    nlohmann::json::const_iterator at_;
  };
  explicit PreciseItems(const nlohmann::json& array) : array_(array) {}
  [[nodiscard]] iterator begin() const { return iterator(array_.cbegin()); }
  [[nodiscard]] iterator end() const { return iterator(array_.cend()); }

 private:
  const nlohmann::json& array_;
};
inline PreciseItems items(PreciseJson array) { return PreciseItems(array.node()); }

// ---- the readers ----------------------------------------------------------------------------
// Each names the key it reads in its message, quoted.

template <class Value>
Value required(Value object, std::string_view key, const Place& place) {
  const auto value = member(object, key);
  if (!value) place.fail(quoted_name(key) + " is missing");
  return *value;
}

// A JSON object; `value` is the item itself, so the message names no key.
template <class Value>
Value object_value(Value value, const Place& place) {
  if (!is_object(value)) place.fail("must be a JSON object, not " + describe(value));
  return value;
}

template <class Value>
Value array_member(Value object, std::string_view key, const Place& place) {
  const Value value = required(object, key, place);
  if (!is_array(value)) {
    place.fail(quoted_name(key) + " must be an array, not " + describe(value));
  }
  return value;
}

template <class Value>
std::string_view string_member(Value object, std::string_view key, const Place& place) {
  const Value value = required(object, key, place);
  if (!is_string(value)) place.fail(quoted_name(key) + " must be a string, not " + describe(value));
  return text_of(value);
}

template <class Value>
std::optional<std::string> optional_string(Value object, std::string_view key, const Place& place) {
  if (!member(object, key)) return std::nullopt;
  return std::string(string_member(object, key, place));
}

template <class Value>
double number_member(Value object, std::string_view key, const Place& place) {
  const Value value = required(object, key, place);
  if (!is_number(value)) place.fail(quoted_name(key) + " must be a number, not " + describe(value));
  return number_of(value);
}

template <class Value>
std::int64_t whole_member(Value object, std::string_view key, WholeRange range,
                          const Place& place) {
  const double number = number_member(object, key, place);
  if (!is_whole(number) || number < static_cast<double>(range.min) ||
      number > static_cast<double>(range.max)) {
    place.fail(quoted_name(key) + " must be a whole number from " + std::to_string(range.min) +
               " to " + std::to_string(range.max) + ", not " + dump(*member(object, key)));
  }
  return static_cast<std::int64_t>(number);
}

// `fallback` when the key is absent.
template <class Value>
std::int64_t optional_whole(Value object, std::string_view key, WholeRange range,
                            std::int64_t fallback, const Place& place) {
  if (!member(object, key)) return fallback;
  return whole_member(object, key, range, place);
}

template <class Value>
bool optional_bool(Value object, std::string_view key, bool fallback, const Place& place) {
  const auto value = member(object, key);
  if (!value) return fallback;
  if (!is_boolean(*value)) {
    place.fail(quoted_name(key) + " must be true or false, not " + describe(*value));
  }
  return boolean_of(*value);
}

}  // namespace nearsight
