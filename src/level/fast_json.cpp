// Built only where simdjson is (see fast_json.hpp); elsewhere this file is empty.
#if defined(NEARSIGHT_FAST_JSON)

#include "level/fast_json.hpp"

#include <algorithm>

#include "level/limits.hpp"

namespace nearsight {

namespace {

using simdjson::dom::element_type;

// Whether no object in `value` gives a key twice and nothing nests as deep as the precise
// reader's limit. `keys` holds the keys of the objects around it; objects nest only so deep,
// and most hold a dozen keys, which are compared pair by pair; a larger one is sorted.
bool reads_as_precisely(simdjson::dom::element value, std::size_t depth,
                        std::vector<std::string_view>& keys) {
  const element_type type = value.type();
  if (type != element_type::ARRAY && type != element_type::OBJECT) return true;
  // One short of the limit, so that no way of counting the levels can differ.
  if (depth + 1 >= kMaxJsonNesting) return false;
  if (type == element_type::ARRAY) {
    simdjson::dom::array array;
    if (value.get(array) != simdjson::SUCCESS) return false;
    for (simdjson::dom::element item : array) {
      if (!reads_as_precisely(item, depth + 1, keys)) return false;
    }
    return true;
  }
  simdjson::dom::object object;
  if (value.get(object) != simdjson::SUCCESS) return false;
  constexpr std::size_t kComparedInPairs = 32;
  const std::size_t first = keys.size();
  bool once = true;
  for (simdjson::dom::key_value_pair field : object) {
    keys.push_back(field.key);
  }
  const auto begin = keys.begin() + static_cast<std::ptrdiff_t>(first);
  if (keys.size() - first <= kComparedInPairs) {
    for (auto a = begin; a != keys.end() && once; ++a) {
      once = std::find(a + 1, keys.end(), *a) == keys.end();
    }
  } else {
    std::sort(begin, keys.end());
    once = std::adjacent_find(begin, keys.end()) == keys.end();
  }
  keys.resize(first);
  if (!once) return false;
  for (simdjson::dom::key_value_pair field : object) {
    if (!reads_as_precisely(field.value, depth + 1, keys)) return false;
  }
  return true;
}

}  // namespace

std::string_view text_of(FastJson value) {
  std::string_view text;
  if (value.element().get(text) != simdjson::SUCCESS) return {};
  return text;
}

std::int64_t integer_of(FastJson value) {
  if (value.type() == element_type::UINT64) {
    std::uint64_t number = 0;
    if (value.element().get(number) != simdjson::SUCCESS) return 0;
    return static_cast<std::int64_t>(number);
  }
  std::int64_t number = 0;
  if (value.element().get(number) != simdjson::SUCCESS) return 0;
  return number;
}

std::uint64_t unsigned_of(FastJson value) {
  if (value.type() == element_type::UINT64) {
    std::uint64_t number = 0;
    if (value.element().get(number) != simdjson::SUCCESS) return 0;
    return number;
  }
  return static_cast<std::uint64_t>(integer_of(value));
}

double number_of(FastJson value) {
  switch (value.type()) {
    case element_type::INT64: return static_cast<double>(integer_of(value));
    case element_type::UINT64: return static_cast<double>(unsigned_of(value));
    default: break;
  }
  double number = 0.0;
  if (value.element().get(number) != simdjson::SUCCESS) return 0.0;
  return number;
}

bool boolean_of(FastJson value) {
  bool truth = false;
  if (value.element().get(truth) != simdjson::SUCCESS) return false;
  return truth;
}

std::optional<FastJson> member(FastJson object, std::string_view key) {
  simdjson::dom::object fields;
  if (object.element().get(fields) != simdjson::SUCCESS) return std::nullopt;
  // The reader asks an object for a dozen keys, each a short word of its own: the length and the
  // first letter rule out nearly every other key before a comparison of the rest.
  for (simdjson::dom::key_value_pair field : fields) {
    if (field.key.size() == key.size() && (key.empty() || field.key[0] == key[0]) &&
        field.key == key) {
      return FastJson(field.value);
    }
  }
  return std::nullopt;
}

std::size_t size_of(FastJson array) {
  simdjson::dom::array elements;
  if (array.element().get(elements) != simdjson::SUCCESS) return 0;
  // simdjson keeps the count up to 0xFFFFFF; beyond it they are counted.
  const std::size_t kept = elements.size();
  if (kept < 0xFFFFFF) return kept;
  return static_cast<std::size_t>(std::distance(elements.begin(), elements.end()));
}

std::string dump(FastJson value) {
  switch (value.type()) {
    case element_type::INT64: return std::to_string(integer_of(value));
    case element_type::UINT64: return std::to_string(unsigned_of(value));
    default: return simdjson::to_string(value.element());
  }
}

std::string describe(FastJson value) { return dump(value); }

FastItems items(FastJson array) {
  simdjson::dom::array elements;
  if (array.element().get(elements) != simdjson::SUCCESS) return FastItems(simdjson::dom::array());
  return FastItems(elements);
}

std::optional<FastJson> FastParser::parse(std::string_view text) {
  simdjson::dom::element root;
  if (parser_.parse(text.data(), text.size()).get(root) != simdjson::SUCCESS) return std::nullopt;
  if (!reads_as_precisely(root, 0, keys_)) return std::nullopt;
  return FastJson(root);
}

}  // namespace nearsight

#endif  // NEARSIGHT_FAST_JSON
