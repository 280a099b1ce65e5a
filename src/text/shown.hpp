#pragma once
// Text from outside (a file's data, a file name, a command line, a page's address) made safe to
// show in a message: control characters (C0, DEL and C1), the marks that reorder text on screen,
// and bytes that are not UTF-8 are shown as escapes (`\x1B`, `\u202E`), so that a message is one
// line and says what is really there.

#include <cstddef>
#include <string>
#include <string_view>

namespace nearsight::text {

// `text` escaped; with `quoting`, a quote or a backslash in it is escaped too, so that quotes
// around it show where it ends. Cut short, with "...", after `longest` characters.
std::string escaped(std::string_view text, bool quoting, std::size_t longest);

}  // namespace nearsight::text
