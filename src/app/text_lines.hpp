#pragma once
// Reading the game's own small text files (the runs kept, the settings): a line at a time, words
// apart by blanks.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nearsight {

// The first line of `text` without its newline; `text` goes on after it.
std::string_view take_line(std::string_view& text);

// The line's words, apart by spaces and tabs (the views point into `line`).
std::vector<std::string_view> words_of(std::string_view line);

// What a headed file of keyword lines came to: what is wrong with it, as "line N: what", if
// anything, and how many lines it has.
struct HeadedLines {
  std::optional<std::string> damage;
  std::int64_t lines = 0;
};

// Reads a file of the game's own (`kind` names it in a message: "records", "settings"): its
// first line that is not blank or a comment is `header`, and every later one goes to
// `line(words, text)`, which says what is wrong with it, if anything. Reading stops there.
HeadedLines read_headed_lines(
    std::string_view text, std::string_view header, std::string_view kind,
    const std::function<std::optional<std::string>(const std::vector<std::string_view>& words,
                                                   std::string_view line)>& line);

}  // namespace nearsight
