#pragma once
// Boxes: an instance's bounding rectangle in whole room pixels.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace nearsight {

struct Box {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;

  // Two boxes overlap when they share at least one pixel; boxes that only touch do not, and an
  // empty box overlaps nothing.
  [[nodiscard]] constexpr bool overlaps(const Box& o) const {
    return w > 0 && h > 0 && o.w > 0 && o.h > 0 && x < o.x + o.w && o.x < x + w && y < o.y + o.h &&
           o.y < y + h;
  }
  [[nodiscard]] constexpr Box shifted(int dx, int dy) const { return {x + dx, y + dy, w, h}; }
  // Each edge moved `margin` pixels toward the centre.
  [[nodiscard]] constexpr Box shrunk(int margin) const {
    return {x + margin, y + margin, w - 2 * margin, h - 2 * margin};
  }
  friend constexpr bool operator==(const Box&, const Box&) = default;
};

// Free pixels between two boxes on one axis: 0 when their extents overlap or touch.
constexpr int axis_gap(int a_start, int a_size, int b_start, int b_size) {
  return std::max({0, b_start - (a_start + a_size), a_start - (b_start + b_size)});
}

// The square of the straight-line distance between the nearest points of two boxes; 0 when
// they overlap. The gaps are whole pixels, so it is exact in a double up to 2^53.
constexpr double box_distance_squared(const Box& a, const Box& b) {
  const double dx = axis_gap(a.x, a.w, b.x, b.w);
  const double dy = axis_gap(a.y, a.h, b.y, b.h);
  return dx * dx + dy * dy;
}

// Straight-line distance between the nearest points of two boxes; 0 when they overlap.
inline double box_distance(const Box& a, const Box& b) {
  return std::sqrt(box_distance_squared(a, b));
}

constexpr int sign(int v) { return (v > 0) - (v < 0); }

// Positions stay within this many pixels of the room's origin. Level data may send a mover
// millions of pixels a frame through an open room; it stops at the edge of this world instead of
// running past what an int holds, and every box sum (a position plus a size or a step) still fits.
inline constexpr int kFarthest = 1'000'000'000;

// `coordinate` moved by `by`, held within kFarthest of the origin.
constexpr int shifted_coordinate(int coordinate, int by) {
  return static_cast<int>(
      std::clamp<std::int64_t>(std::int64_t{coordinate} + by, -kFarthest, kFarthest));
}

}  // namespace nearsight
