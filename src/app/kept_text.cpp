#include "app/kept_text.hpp"

#include <algorithm>

namespace nearsight {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trimmed(std::string_view line) {
  while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
  while (!line.empty() && is_blank(line.back())) line.remove_suffix(1);
  return line;
}

// Calls `each` with every line of `text`, trimmed, the byte order mark of the first taken off.
template <class Each>
void for_each_line(std::string_view text, Each&& each) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!each(trimmed(line))) return;
  }
}

std::string_view first_word(std::string_view line) {
  return line.substr(0, std::min(line.find_first_of(" \t"), line.size()));
}

}  // namespace

std::string_view header_line(std::string_view text) {
  std::string_view header;
  for_each_line(text, [&](std::string_view line) {
    if (line.empty() || line.starts_with('#')) return true;
    header = line;
    return false;
  });
  return header;
}

PlayerNotes player_notes(std::string_view text, std::string_view opens, std::string_view closes,
                         std::span<const std::string_view> own) {
  PlayerNotes notes;
  bool inside = false;
  for_each_line(text, [&](std::string_view line) {
    if (line.starts_with('#')) {
      if (std::find(own.begin(), own.end(), line) != own.end()) return true;
      (inside ? notes.in.back() : notes.after).emplace_back(line);
    } else if (!opens.empty() && first_word(line) == opens) {
      notes.in.push_back(std::move(notes.after));
      notes.after.clear();
      inside = true;
    } else if (!closes.empty() && first_word(line) == closes) {
      inside = false;
    }
    return true;
  });
  return notes;
}

}  // namespace nearsight
