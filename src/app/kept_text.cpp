/*
 * Each function reads its text once, a line at a time, refilling one word list as it goes. The
 * notes are copied into strings, so a PlayerNotes outlives the text it came from.
 */
#include "app/kept_text.hpp"

#include <algorithm>

#include "text/lines.hpp"

namespace nearsight {

bool headed_by(std::string_view text, std::string_view header) {
  std::vector<std::string_view> wanted;
  text::split_words(header, wanted);
  text::Lines lines(text);
  std::string_view line;
  std::vector<std::string_view> words;
  while (lines.next(line)) {
    text::split_words(line, words);
    if (!words.empty()) return words == wanted;
  }
  return false;
}

PlayerNotes player_notes(std::string_view text, std::string_view opens, std::string_view closes,
                         std::span<const std::string_view> own) {
  PlayerNotes notes;
  bool inside = false;
  text::Lines lines(text);
  std::string_view line;
  std::vector<std::string_view> words;
  while (lines.next(line)) {
    const std::string_view note = text::trimmed(line);
    if (note.starts_with('#')) {
      // `own` is matched against the whole trimmed line, so a game's comment that a player has
      // altered is kept as a note.
      if (std::find(own.begin(), own.end(), note) == own.end()) {
        (inside ? notes.in.back() : notes.after).emplace_back(note);
      }
      continue;
    }
    text::split_words(line, words);
    if (words.empty()) continue;
    if (!opens.empty() && words[0] == opens) {
      // The comments waiting in `after` turn out to stand above this part. Their group is pushed
      // before `inside` is set, so that `in.back()` exists for the comments within the part.
      notes.in.push_back(std::move(notes.after));
      notes.after.clear();
      inside = true;
    } else if (!closes.empty() && words[0] == closes) {
      inside = false;
    }
  }
  return notes;
}

}  // namespace nearsight
