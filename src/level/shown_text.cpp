/*
 * Both forms go through text::escaped: a quoted name with its quotes escaped and its length
 * capped, other text with no cap.
 */
#include "level/shown_text.hpp"

#include "level/limits.hpp"
#include "text/shown.hpp"

namespace nearsight {

std::string quoted_name(std::string_view text) {
  return '"' + text::escaped(text, true, kLongestQuotedName) + '"';
}

std::string shown_text(std::string_view text) {
  return text::escaped(text, false, std::string_view::npos);
}

std::string shown_path(const std::filesystem::path& path) { return shown_text(path.native()); }

}  // namespace nearsight
