#pragma once
// The two colour ramps behind the game's look: row 1 a brighter near colour, the last row one dark
// far colour shared by both, with the colour changing slowly at first and fast towards the end.
// Each ramp is built once, by one rule, and shared read-only by every instance that holds it.

#include <array>
#include <cstddef>

#include "platform/types.hpp"

namespace nearsight {

inline constexpr Colour kFarColour{66, 66, 84};
inline constexpr Colour kWallNearColour{100, 144, 138};
inline constexpr Colour kSpikeNearColour{232, 164, 166};

// The highest row any reader asks for: shade indices and the screens' pulse are clamped to it.
inline constexpr int kLastReadRow = 255;

class ColourRamp {
 public:
  static constexpr int kMaxRows = 256;

  // Rows 1 to `rows` from `near` to `far`: row i takes the weight w = round(256 s²) capped at
  // 255, with s = (i - 1) / (rows - 1), and each channel is near + (far - near) w / 255, rounded.
  ColourRamp(int rows, Colour near, Colour far);

  [[nodiscard]] int rows() const { return rows_; }
  // Row `row`, counted from 1. The caller has clamped it to 1..255; anything outside the ramp
  // reads the nearest end row rather than memory that is not the ramp's.
  [[nodiscard]] Colour row(int row) const {
    if (row < 1) row = 1;
    if (row > rows_) row = rows_;
    return rows_table_[static_cast<std::size_t>(row - 1)];
  }
  // The weight row `row` was built with (0 to 255), for checking the ramp's shape.
  [[nodiscard]] static int weight(int row, int rows);

 private:
  int rows_;
  std::array<Colour, kMaxRows> rows_table_{};
};

// 256 rows, (100, 144, 138) to the far colour: walls, moving blocks, and the screens' pulse.
const ColourRamp& wall_ramp();
// 255 rows, (232, 164, 166) to the far colour: spikes.
const ColourRamp& spike_ramp();

}  // namespace nearsight
