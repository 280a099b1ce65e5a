#pragma once
// Where the text faces are on this system: font0 is DejaVu Sans, font1 DejaVu Sans Bold, both
// from Debian's fonts-dejavu-core, found through fontconfig.

#include <filesystem>

#include "platform/types.hpp"

namespace nearsight {

// Where Debian's package puts the faces, for a system whose fontconfig does not list them.
inline constexpr const char* kDebianFontDir = "/usr/share/fonts/truetype/dejavu";

// Asks fontconfig first, then looks in `debian_dir`. Throws PlatformError when the face is not
// installed.
std::filesystem::path find_font_file(Font font,
                                     const std::filesystem::path& debian_dir = kDebianFontDir);

}  // namespace nearsight
