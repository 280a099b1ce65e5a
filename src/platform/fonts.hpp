#pragma once
// The one place that names the text faces' point sizes, in room pixels. The title screen places
// its prompt from font0's size, and every platform renders the faces at these sizes.

#include "platform/types.hpp"

namespace nearsight {

inline constexpr int kFont0PointSize = 24;
inline constexpr int kFont1PointSize = 48;

constexpr int font_point_size(Font font) {
  return font == Font::font0 ? kFont0PointSize : kFont1PointSize;
}

}  // namespace nearsight
