/*
 * Looks up keys in parsed JSON and turns what does not fit into a LevelError that says where it
 * was found. The readers build on each other: member finds a key, required insists on it, and the
 * typed ones check the kind or range before converting. A Place is copied rather than changed as
 * reading goes deeper, so the caller's own place still serves for its next item. Returned
 * references point into the JSON passed in, which must outlive them.
 */
#include "level/json_reading.hpp"

#include <cmath>
#include <utility>

#include "level/level_error.hpp"
#include "level/shown_text.hpp"

namespace nearsight {

using nlohmann::json;

Place Place::in_layer(std::string label) const {
  Place place = *this;
  place.layer_ = std::move(label);
  return place;
}

Place Place::at(std::string item) const {
  Place place = *this;
  place.item_ = std::move(item);
  // The property belonged to the former item and must not show up in messages about the new one.
  place.property_.clear();
  return place;
}

Place Place::at_cell(std::int64_t row, std::int64_t column) const {
  // A cell belongs to its layer, so the layer leads: `layer "floor": row 1, column 2`.
  Place place = *this;
  place.item_ =
      place.layer_ + ": row " + std::to_string(row) + ", column " + std::to_string(column);
  // The label is now part of item_; if it stayed here too, messages would repeat it in parentheses
  // at the end.
  place.layer_.clear();
  return place;
}

Place Place::at_property(std::string label) const {
  Place place = *this;
  place.property_ = std::move(label);
  return place;
}

std::string Place::text() const {
  std::string text = file_;
  // Without an item the layer stands in its place, so the parentheses below are added only when
  // both are set.
  const std::string& item = item_.empty() ? layer_ : item_;
  if (!item.empty()) text += ": " + item;
  if (!item_.empty() && !layer_.empty()) text += " (" + layer_ + ")";
  return text;
}

std::string Place::message(const std::string& problem) const {
  std::string message = file_ + ": ";
  const std::string& item = item_.empty() ? layer_ : item_;
  if (!item.empty()) message += item + ": ";
  if (!property_.empty()) message += property_ + ": ";
  message += problem;
  if (!item_.empty() && !layer_.empty()) message += " (" + layer_ + ")";
  return message;
}

void Place::fail(const std::string& problem) const { throw LevelError(message(problem)); }

std::string describe(const json& value) {
  if (value.is_number() || value.is_boolean() || value.is_null()) return value.dump();
  if (value.is_string()) return "the string " + quoted_name(value.get_ref<const std::string&>());
  if (value.is_array()) return "an array";
  return "an object";
}

// The finite test is needed because infinity equals its own floor.
bool is_whole(double value) { return std::isfinite(value) && std::floor(value) == value; }

const json* member(const json& object, std::string_view key) {
  // A value that is not an object counts as lacking the key, so required reports the key as
  // missing.
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

namespace {

std::string key_name(std::string_view key) { return quoted_name(key); }

}  // namespace

const json& required(const json& object, std::string_view key, const Place& place) {
  const json* value = member(object, key);
  if (value == nullptr) place.fail(key_name(key) + " is missing");
  return *value;
}

const json& object_value(const json& value, const Place& place) {
  if (!value.is_object()) place.fail("must be a JSON object, not " + describe(value));
  return value;
}

const json& array_member(const json& object, std::string_view key, const Place& place) {
  const json& value = required(object, key, place);
  if (!value.is_array()) place.fail(key_name(key) + " must be an array, not " + describe(value));
  return value;
}

const std::string& string_member(const json& object, std::string_view key, const Place& place) {
  const json& value = required(object, key, place);
  if (!value.is_string()) place.fail(key_name(key) + " must be a string, not " + describe(value));
  return value.get_ref<const std::string&>();
}

std::optional<std::string> optional_string(const json& object, std::string_view key,
                                           const Place& place) {
  // Only an absent key gives nullopt; a key that holds null goes on to string_member and is
  // refused.
  if (member(object, key) == nullptr) return std::nullopt;
  return string_member(object, key, place);
}

double number_member(const json& object, std::string_view key, const Place& place) {
  const json& value = required(object, key, place);
  if (!value.is_number()) place.fail(key_name(key) + " must be a number, not " + describe(value));
  return value.get<double>();
}

std::int64_t whole_member(const json& object, std::string_view key, WholeRange range,
                          const Place& place) {
  const double number = number_member(object, key, place);
  // is_whole also keeps NaN and infinities from the cast below. With a range of 1 to 10, 3.0 is
  // read as 3, while 2.5 and 11 fail.
  if (!is_whole(number) || number < static_cast<double>(range.min) ||
      number > static_cast<double>(range.max)) {
    place.fail(key_name(key) + " must be a whole number from " + std::to_string(range.min) +
               " to " + std::to_string(range.max) + ", not " + member(object, key)->dump());
  }
  return static_cast<std::int64_t>(number);
}

std::int64_t optional_whole(const json& object, std::string_view key, WholeRange range,
                            std::int64_t fallback, const Place& place) {
  // The fallback skips the range check, so a caller can pass a value outside the range to tell an
  // absent key apart.
  if (member(object, key) == nullptr) return fallback;
  return whole_member(object, key, range, place);
}

bool optional_bool(const json& object, std::string_view key, bool fallback, const Place& place) {
  const json* value = member(object, key);
  if (value == nullptr) return fallback;
  // Numbers and strings are not converted: 1 or "true" fails, and the fallback does not cover it.
  if (!value->is_boolean()) {
    place.fail(key_name(key) + " must be true or false, not " + describe(*value));
  }
  return value->get<bool>();
}

}  // namespace nearsight
