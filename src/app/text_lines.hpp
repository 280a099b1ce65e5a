#pragma once
// Reading the game's own small text files (the runs kept, the settings): a line at a time, words
// apart by blanks.

#include <string_view>
#include <vector>

namespace nearsight {

// The first line of `text` without its newline; `text` goes on after it.
std::string_view take_line(std::string_view& text);

// The line's words, apart by spaces and tabs (the views point into `line`).
std::vector<std::string_view> words_of(std::string_view line);

}  // namespace nearsight
