#pragma once
// Where the text faces are on this system: font0 is DejaVu Sans, font1 DejaVu Sans Bold, both
// from Debian's fonts-dejavu-core, found through fontconfig.

#include <filesystem>

#include "platform/types.hpp"

namespace nearsight {

// Throws PlatformError when the face is not installed.
std::filesystem::path find_font_file(Font font);

}  // namespace nearsight
