/*
 * Gathers where in a map the reader is and turns that into error text, and looks up keys in the
 * precise document. Each step down copies the Place and changes the copy, so the caller's place
 * still serves for the next item. The parts are joined only when text is asked for.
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
  // A property belongs to the item just left; the layer still holds.
  place.property_.clear();
  return place;
}

Place Place::at_cell(std::int64_t row, std::int64_t column) const {
  // A cell belongs to its layer, so the layer leads: `layer "floor": row 1, column 2`.
  Place place = *this;
  place.item_ =
      place.layer_ + ": row " + std::to_string(row) + ", column " + std::to_string(column);
  // Cleared only after the item has used it; otherwise the message would repeat it in brackets.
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
  const std::string& item = item_.empty() ? layer_ : item_;
  if (!item.empty()) text += ": " + item;
  if (!item_.empty() && !layer_.empty()) text += " (" + layer_ + ")";
  return text;
}

std::string Place::message(const std::string& problem) const {
  std::string message = file_ + ": ";
  // Without an item the layer leads instead, and the bracketed ending is skipped.
  const std::string& item = item_.empty() ? layer_ : item_;
  if (!item.empty()) message += item + ": ";
  if (!property_.empty()) message += property_ + ": ";
  message += problem;
  if (!item_.empty() && !layer_.empty()) message += " (" + layer_ + ")";
  return message;
}

void Place::fail(const std::string& problem) const { throw LevelError(message(problem)); }

std::string describe(PreciseJson value) {
  const json& node = value.node();
  if (node.is_number() || node.is_boolean() || node.is_null()) return node.dump();
  if (node.is_string()) return "the string " + quoted_name(node.get_ref<const std::string&>());
  if (node.is_array()) return "an array";
  return "an object";
}

// Infinity equals its own floor, hence the finite test; 2.0 passes, 2.5 does not.
bool is_whole(double value) { return std::isfinite(value) && std::floor(value) == value; }

std::optional<PreciseJson> member(PreciseJson object, std::string_view key) {
  const json& node = object.node();
  if (!node.is_object()) return std::nullopt;
  const auto it = node.find(key);
  // A key holding null counts as present, so optional readers refuse it rather than fall back.
  if (it == node.end()) return std::nullopt;
  return PreciseJson(*it);
}

}  // namespace nearsight
