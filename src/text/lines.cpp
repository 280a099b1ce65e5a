#include "text/lines.hpp"

#include <sstream>

namespace nearsight::text {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<std::string> read_rest(std::istream& in) {
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(text).str();
}

Lines::Lines(std::string_view text) : rest_(text) {
  if (rest_.starts_with(kByteOrderMark)) rest_.remove_prefix(kByteOrderMark.size());
  // A last line with no line end is still a line; an empty text has none.
  done_ = rest_.empty();
}

bool Lines::next(std::string_view& line) {
  if (done_) return false;
  const std::size_t end = rest_.find('\n');
  line = rest_.substr(0, end);
  if (end == std::string_view::npos || end + 1 == rest_.size()) {
    done_ = true;
  } else {
    rest_.remove_prefix(end + 1);
  }
  // A CR before the LF is part of the line end, and a blank at the end says nothing.
  while (!line.empty() && is_blank(line.back())) line.remove_suffix(1);
  ++number_;
  return true;
}

std::string_view before_comment(std::string_view line) { return line.substr(0, line.find('#')); }

void split_words(std::string_view line, std::vector<std::string_view>& words) {
  words.clear();
  line = before_comment(line);
  std::size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && is_blank(line[pos])) ++pos;
    const std::size_t start = pos;
    while (pos < line.size() && !is_blank(line[pos])) ++pos;
    if (pos > start) words.push_back(line.substr(start, pos - start));
  }
}

}  // namespace nearsight::text
