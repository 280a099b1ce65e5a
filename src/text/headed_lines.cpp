/*
 * Splits the text into lines, skips those without words, holds the first remaining one against the
 * header and hands the later ones to the caller's function, stopping at the first fault.
 */
#include "text/headed_lines.hpp"

#include <algorithm>

#include "text/lines.hpp"

namespace nearsight::text {

HeadedLines read_headed_lines(
    std::string_view text, std::string_view header, std::string_view kind,
    const std::function<std::optional<std::string>(const std::vector<std::string_view>& words,
                                                   std::string_view line)>& line) {
  HeadedLines read;
  const auto damaged = [&](const std::string& what) {
    read.damage = "line " + std::to_string(read.lines) + ": " + what;
    return read;
  };
  std::vector<std::string_view> header_words;
  split_words(header, header_words);
  Lines lines(text);
  std::string_view here;
  std::vector<std::string_view> words;
  bool headed = false;
  while (lines.next(here)) {
    read.lines = lines.number();
    split_words(here, words);
    if (words.empty()) continue;
    if (!headed) {
      // Compared word by word, so spacing and a trailing comment in the header line make no
      // difference.
      if (words != header_words) return damaged("expected \"" + std::string(header) + "\"");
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

}  // namespace nearsight::text
