#include "level/json_text.hpp"

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "level/level_error.hpp"
#include "level/shown_text.hpp"

namespace nearsight {

namespace {

using nlohmann::json;

// Builds the document from parser events. The library's own builder would do, except that it
// throws without the place for some faults (a number too large) and knows no nesting limit.
class DocumentBuilder final : public nlohmann::json_sax<json> {
 public:
  bool null() override { return put(nullptr); }
  bool boolean(bool value) override { return put(value); }
  bool number_integer(number_integer_t value) override { return put(value); }
  bool number_unsigned(number_unsigned_t value) override { return put(value); }
  bool number_float(number_float_t value, const string_t& /*text*/) override { return put(value); }
  bool string(string_t& value) override { return put(std::move(value)); }
  bool binary(binary_t& value) override { return put(json::binary(std::move(value))); }
  bool start_object(std::size_t /*elements*/) override { return open(json::object()); }
  bool key(string_t& key) override {
    ++keys_;
    if (open_.back()->contains(key)) {
      duplicate_ = std::move(key);
      return false;
    }
    key_ = std::move(key);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t /*elements*/) override { return open(json::array()); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t position, const std::string& /*last_token*/,
                   const json::exception& error) override {
    position_ = position;
    error_ = error.what();
    return false;
  }

  json take() { return std::move(root_); }
  [[nodiscard]] bool too_deep() const { return too_deep_; }
  // The key given twice, if that stopped the parse, and how many keys were read up to it.
  [[nodiscard]] const std::optional<std::string>& duplicate() const { return duplicate_; }
  [[nodiscard]] std::size_t keys() const { return keys_; }
  [[nodiscard]] std::size_t position() const { return position_; }
  [[nodiscard]] const std::string& error() const { return error_; }

 private:
  // Where the next value goes. Only the innermost open container changes while it is open,
  // so the pointers to the outer ones stay valid.
  json* place(json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    json& parent = *open_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    json& slot = parent[key_];
    slot = std::move(value);
    return &slot;
  }
  bool put(json value) {
    place(std::move(value));
    return true;
  }
  bool open(json container) {
    if (open_.size() >= kMaxJsonNesting) {
      too_deep_ = true;
      return false;
    }
    open_.push_back(place(std::move(container)));
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }

  json root_;
  std::vector<json*> open_;
  std::string key_;
  bool too_deep_ = false;
  std::optional<std::string> duplicate_;
  std::size_t keys_ = 0;
  std::size_t position_ = 0;
  std::string error_;
};

// Walks JSON text byte by byte, telling its strings apart: `outside(i)` for each byte outside a
// string, and `string_ends(start, end)` for each string, from its opening quote to its closing
// one. Either returns true to stop the walk, which then returns the byte it stopped at (a
// string's start); a walk to the end returns the text's size.
template <class Outside, class StringEnds>
std::size_t walk_json(std::string_view text, Outside&& outside, StringEnds&& string_ends) {
  bool in_string = false;
  bool escaped = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!in_string) {
      if (c == '"') {
        in_string = true;
        start = i;
      } else if (outside(i)) {
        return i;
      }
      continue;
    }
    if (escaped) {
      escaped = false;
    } else if (c == '\\') {
      escaped = true;
    } else if (c == '"') {
      in_string = false;
      if (string_ends(start, i)) return start;
    }
  }
  return text.size();
}

// The byte at which the containers first nest deeper than `limit`.
std::size_t nesting_offset(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  return walk_json(
      text,
      [&](std::size_t i) {
        const char c = text[i];
        if (c == '[' || c == '{') return ++depth > limit;
        if ((c == ']' || c == '}') && depth > 0) --depth;
        return false;
      },
      [](std::size_t, std::size_t) { return false; });
}

// The byte at which the `count`-th key of the text (from 1) starts: the parser reports keys
// without their place. Up to that key the text has parsed, so a string followed by a colon is
// a key and nothing else is.
std::size_t key_offset(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  return walk_json(
      text, [](std::size_t) { return false; },
      [&](std::size_t, std::size_t end) {
        const auto next = text.find_first_not_of(" \t\r\n", end + 1);
        return next != std::string_view::npos && text[next] == ':' && ++seen == count;
      });
}

// Line and column (both from 1) of byte `offset`; columns count characters, not UTF-8 bytes.
std::pair<std::size_t, std::size_t> line_and_column(std::string_view text, std::size_t offset) {
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++line;
      column = 1;
    } else if ((c & 0xC0) != 0x80) {
      ++column;
    }
  }
  return {line, column};
}

// The library's message without its own id and place (we give ours), and never endless: it
// quotes the last token, which can be a whole unterminated string.
std::string plain_message(std::string message) {
  if (!message.empty() && message.front() == '[') {
    const auto end = message.find("] ");
    if (end != std::string::npos) message.erase(0, end + 2);
  }
  if (message.rfind("parse error", 0) == 0) {
    const auto end = message.find(": ");
    if (end != std::string::npos) message.erase(0, end + 2);
  }
  constexpr std::size_t kLongest = 200;
  if (message.size() > kLongest) {
    std::size_t cut = kLongest;
    while (cut > 0 && (static_cast<unsigned char>(message[cut]) & 0xC0) == 0x80) --cut;
    message.resize(cut);
    message += "...";
  }
  return message;
}

}  // namespace

json parse_json(std::string_view text, const std::string& file) {
  DocumentBuilder builder;
  if (json::sax_parse(text, &builder)) return builder.take();
  std::size_t offset = 0;
  std::string problem;
  if (builder.duplicate()) {
    offset = key_offset(text, builder.keys());
    problem = "the key " + quoted_name(*builder.duplicate()) + " is given twice in one object";
  } else if (builder.too_deep()) {
    offset = nesting_offset(text, kMaxJsonNesting);
    problem = "arrays and objects nested deeper than " + std::to_string(kMaxJsonNesting);
  } else {
    // The parser counts the bytes it has read, the offending one included.
    offset = builder.position() > 0 ? builder.position() - 1 : 0;
    // The library quotes the text it stopped at, which can be anything.
    problem = shown_text(plain_message(builder.error()));
  }
  const auto [line, column] = line_and_column(text, offset);
  throw LevelError(file + ": line " + std::to_string(line) + ", column " + std::to_string(column) +
                   ": bad JSON: " + problem);
}

}  // namespace nearsight
