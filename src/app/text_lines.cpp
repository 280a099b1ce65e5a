/*
 * Cuts a text into lines and words as views into the caller's characters, and runs the reading
 * loop for files that open with a header line. The loop takes lines off the front of its own view,
 * counts them, and hands those after the header to the caller's callback until one reports a
 * fault.
 */
#include "app/text_lines.hpp"

#include <algorithm>

namespace nearsight {

std::string_view take_line(std::string_view& text) {
  const std::size_t end = text.find('\n');
  const std::string_view line = text.substr(0, end);
  // Without a newline the rest is the last line and `text` ends up empty, which ends a caller's
  // loop; "a\nb" gives "a" and leaves "b".
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  return line;
}

std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    std::size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    // Blanks at the end of a line leave `end` equal to `at`, so no empty word is added.
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

HeadedLines read_headed_lines(
    std::string_view text, std::string_view header, std::string_view kind,
    const std::function<std::optional<std::string>(const std::vector<std::string_view>& words,
                                                   std::string_view line)>& line) {
  HeadedLines read;
  // Uses the count as it stands when called, so a line must be counted before it is checked.
  const auto damaged = [&](const std::string& what) {
    read.damage = "line " + std::to_string(read.lines) + ": " + what;
    return read;
  };
  bool headed = false;
  while (!text.empty()) {
    const std::string_view here = take_line(text);
    ++read.lines;
    const auto words = words_of(here);
    if (words.empty() || words[0].starts_with('#')) continue;
    if (!headed) {
      if (here != header) return damaged("expected \"" + std::string(header) + "\"");
      headed = true;
      continue;
    }
    if (auto fault = line(words, here)) return damaged(*fault);
  }
  if (!headed) {
    read.lines = std::max<std::int64_t>(read.lines, 1);
    return damaged("no \"" + std::string(header) + "\" line: empty, or not a " + std::string(kind) +
                   " file");
  }
  return read;
}

}  // namespace nearsight
