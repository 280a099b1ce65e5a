#pragma once
// Text from the data or the file system, made safe to show on a terminal: a message may quote a
// name from a map or a file name from a level directory, and either can hold anything. Control
// characters (C0, DEL and C1), the marks that reorder text on screen, and bytes that are not
// UTF-8 are shown as escapes, so that a message is one line and says what is really there.

#include <filesystem>
#include <string>
#include <string_view>

namespace nearsight {

// `text` in double quotes, escaped, and cut short after kLongestQuotedName characters; a quote
// or a backslash in it is escaped too, so the quotes show where the name ends.
std::string quoted_name(std::string_view text);

// Text as it goes into a message: escaped like a quoted name, but unquoted and whole.
std::string shown_text(std::string_view text);
std::string shown_path(const std::filesystem::path& path);

}  // namespace nearsight
