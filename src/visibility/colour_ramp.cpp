/*
 * Builds the colour tables that shading reads, blending two end colours by a squared weight; each
 * accessor fills its own table on first call.
 */
#include "visibility/colour_ramp.hpp"

#include <algorithm>
#include <cmath>

namespace nearsight {

int ColourRamp::weight(int row, int rows) {
  const double s = static_cast<double>(row - 1) / static_cast<double>(rows - 1);
  // In the last row s is 1, and the cap turns 256 into 255 so that row is exactly the far colour.
  return std::min(255, static_cast<int>(std::lround(256.0 * s * s)));
}

// At least 2 rows keep the divisor in weight above zero.
ColourRamp::ColourRamp(int rows, Colour near, Colour far) : rows_(std::clamp(rows, 2, kMaxRows)) {
  const auto channel = [](int n, int f, int w) {
    return static_cast<std::uint8_t>(std::lround(n + (f - n) * static_cast<double>(w) / 255.0));
  };
  for (int i = 1; i <= rows_; ++i) {
    const int w = weight(i, rows_);
    rows_table_[static_cast<std::size_t>(i - 1)] = {
        channel(near.r, far.r, w), channel(near.g, far.g, w), channel(near.b, far.b, w)};
  }
}

const ColourRamp& wall_ramp() {
  static const ColourRamp ramp(256, kWallNearColour, kFarColour);
  return ramp;
}

const ColourRamp& spike_ramp() {
  static const ColourRamp ramp(255, kSpikeNearColour, kFarColour);
  return ramp;
}

}  // namespace nearsight
