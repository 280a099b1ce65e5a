#pragma once
// Reading values out of a map's JSON, each by a reader of its type that refuses what does not
// fit with a message built in one way: `FILE: ITEM: PROPERTY: problem (LAYER)`, the parts that
// are empty left out. `Place` carries those parts down the map as it is read (and gives
// rooms.txt's messages their line).

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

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

// A JSON value as a message shows it: numbers as written, strings quoted, anything big only by
// its kind.
std::string describe(const nlohmann::json& value);

bool is_whole(double value);

// `object[key]`, or null when `object` is not an object or has no such key.
const nlohmann::json* member(const nlohmann::json& object, std::string_view key);

// The readers. Each names the key it reads in its message, quoted.
const nlohmann::json& required(const nlohmann::json& object, std::string_view key,
                               const Place& place);
// A JSON object; `value` is the item itself, so the message names no key.
const nlohmann::json& object_value(const nlohmann::json& value, const Place& place);
const nlohmann::json& array_member(const nlohmann::json& object, std::string_view key,
                                   const Place& place);
const std::string& string_member(const nlohmann::json& object, std::string_view key,
                                 const Place& place);
std::optional<std::string> optional_string(const nlohmann::json& object, std::string_view key,
                                           const Place& place);
double number_member(const nlohmann::json& object, std::string_view key, const Place& place);
std::int64_t whole_member(const nlohmann::json& object, std::string_view key, WholeRange range,
                          const Place& place);
// `fallback` when the key is absent.
std::int64_t optional_whole(const nlohmann::json& object, std::string_view key, WholeRange range,
                            std::int64_t fallback, const Place& place);
bool optional_bool(const nlohmann::json& object, std::string_view key, bool fallback,
                   const Place& place);

}  // namespace nearsight
