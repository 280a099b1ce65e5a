#pragma once
// Reading the lines of every text file the game and its tools read (the room list, the records,
// the settings, pad scripts, routes), the same way for each: a line is what a person sees as
// one, whatever the editor that saved it. So a line ends at LF or CRLF, a byte order mark before
// the first line is no part of it, and blanks at the end of a line are not part of what it says.
// A blank is a space, a tab, a carriage return, a vertical tab or a form feed.

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nearsight::text {

[[nodiscard]] constexpr bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The text without the blanks at either end.
std::string_view trimmed(std::string_view text);

// What is left to read of `in`; none when it cannot be read.
std::optional<std::string> read_rest(std::istream& in);

// A text's lines, first to last.
class Lines {
 public:
  explicit Lines(std::string_view text);

  // The next line, without its line end and its trailing blanks, into `line` (a view into the
  // text); false once the text is read.
  bool next(std::string_view& line);
  // The number of the line `next` gave last: 1 for the first.
  [[nodiscard]] std::int64_t number() const { return number_; }

 private:
  std::string_view rest_;
  std::int64_t number_ = 0;
  bool done_ = false;
};

// The line up to its comment: '#' starts one, to the end of the line.
std::string_view before_comment(std::string_view line);

// The line's words up to its comment, into `words` (cleared first; the views point into `line`).
void split_words(std::string_view line, std::vector<std::string_view>& words);

// A word as messages show it: "word", escaped as text::escaped escapes it (text/shown.hpp), so
// that a word with a line break or a terminal's control in it is shown, not obeyed.
std::string quoted(std::string_view word);

}  // namespace nearsight::text
