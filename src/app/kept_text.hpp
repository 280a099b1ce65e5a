#pragma once
// What the game's own headed files (the runs kept, the settings) share beyond their lines of
// keywords: which kind of the file a text is, and the comment lines a player wrote in it, which
// the game writes back when it writes the file again. Both read the text as text::Lines and
// text::read_headed_lines read it.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nearsight {

// Whether the first line of `text` with a word is `header`, word for word: the file's kind.
bool headed_by(std::string_view text, std::string_view header);

// The comment lines of `text` that a player wrote: every line whose first character that is not a
// blank is "#", without the blanks around it, except those in `own` (the ones the game writes
// itself). A comment after the words of a line is not among them. They are grouped by the parts
// that begin with a line whose first word is `opens` and end with one whose first word is
// `closes` (a run and its total, in the records): `in[k]` holds those above the k-th part (from
// 0) or inside it, `after` those after the last; with no such part all are in `after`.
struct PlayerNotes {
  std::vector<std::vector<std::string>> in;
  std::vector<std::string> after;
};
PlayerNotes player_notes(std::string_view text, std::string_view opens, std::string_view closes,
                         std::span<const std::string_view> own);

}  // namespace nearsight
