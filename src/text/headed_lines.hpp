#pragma once
// Reading the game's own small text files of keyword lines (the runs kept, the settings): a
// header line that says what the file is, then a line for each thing kept.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nearsight::text {

// What a headed file of keyword lines came to: what is wrong with it, as "line N: what", if
// anything, and how many lines it has.
struct HeadedLines {
  std::optional<std::string> damage;
  std::int64_t lines = 0;
};

// Reads a file of the game's own (`kind` names it in a message: "records", "settings"), its lines
// read as text::Lines reads them, and each line's words up to its comment: its first line with a
// word is `header`, and every later one goes to `line(words, text)`, which says what is wrong
// with it, if anything. Reading stops there.
HeadedLines read_headed_lines(
    std::string_view text, std::string_view header, std::string_view kind,
    const std::function<std::optional<std::string>(const std::vector<std::string_view>& words,
                                                   std::string_view line)>& line);

}  // namespace nearsight::text
