#pragma once
// Reading the lines of the tools' scripts (pad scripts, routes): words apart by blanks, and '#'
// starting a comment to the end of the line.

#include <string>
#include <string_view>
#include <vector>

namespace nearsight::text {

// The line's words up to its comment, into `words` (cleared first; the views point into `line`).
void split_words(std::string_view line, std::vector<std::string_view>& words);

// A word as messages show it: "word", its control characters and bytes that are not UTF-8
// escaped as the level loader shows a name (a command line or a page's address can hold any
// byte, and a message must stay one line that says what is there), cut short when long.
std::string quoted(std::string_view word);

}  // namespace nearsight::text
