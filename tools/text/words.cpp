/*
 * Splits a script line into words in one forward pass that copies no text, and leaves quoting to
 * quoted_name.
 */
#include "text/words.hpp"

#include "level/shown_text.hpp"

namespace nearsight::text {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

void split_words(std::string_view line, std::vector<std::string_view>& words) {
  words.clear();
  // A '#' inside a word cuts it too: "ab#c" gives "ab".
  if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
  std::size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && is_blank(line[pos])) ++pos;
    const std::size_t start = pos;
    while (pos < line.size() && !is_blank(line[pos])) ++pos;
    // Trailing blanks end the line with pos equal to start, and this test keeps that empty word
    // out.
    if (pos > start) words.push_back(line.substr(start, pos - start));
  }
}

std::string quoted(std::string_view word) { return quoted_name(word); }

}  // namespace nearsight::text
