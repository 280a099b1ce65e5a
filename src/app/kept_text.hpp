#pragma once
// What the game's own headed files (the runs kept, the settings) share beyond their lines of
// keywords: which kind of the file a text is, and the comments a player wrote in it, which the
// game writes back when it writes the file again.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nearsight {

// The first line of `text` that is not blank or a comment, without the blanks around it (and a
// byte order mark before it): the file's header, which says its kind. Empty when there is none.
std::string_view header_line(std::string_view text);

// The comment lines of `text` that a player wrote: every line whose first word begins with "#",
// without the blanks around it, except those in `own` (the ones the game writes itself). They
// are grouped by the parts that begin with a line whose first word is `opens` and end with one
// whose first word is `closes` (a run and its total, in the records): `in[k]` holds those above
// the k-th part (from 0) or inside it, `after` those after the last; with no such part all are in
// `after`.
struct PlayerNotes {
  std::vector<std::vector<std::string>> in;
  std::vector<std::string> after;
};
PlayerNotes player_notes(std::string_view text, std::string_view opens, std::string_view closes,
                         std::span<const std::string_view> own);

}  // namespace nearsight
