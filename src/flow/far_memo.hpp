#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "flow/box.hpp"

namespace nearsight {

// What a drawn object remembers of being farther than a limit from every player: by how much,
// and how far the players had travelled when it was measured. A player that travels t pixels
// comes at most t pixels nearer, so until the players have travelled that margin less a pixel
// (kept against rounding) the object is still beyond the limit without measuring it again.
class FarMemo {
 public:
  [[nodiscard]] bool holds(const Box& box, double limit, std::int64_t travel) const {
    return travel < until_ && box == box_ && limit == limit_;
  }
  void remember(const Box& box, double limit, std::int64_t travel, double margin) {
    box_ = box;
    limit_ = limit;
    // The players' travel is whole pixels: it stays below `margin` - 1 while it stays below the
    // whole number at or above it. No player at all: an unbounded margin, held for the visit.
    const double usable = std::ceil(margin - 1.0);
    until_ = usable < 1e15 ? travel + static_cast<std::int64_t>(std::max(usable, 0.0))
                           : std::numeric_limits<std::int64_t>::max();
  }
  void forget() { until_ = std::numeric_limits<std::int64_t>::min(); }

 private:
  // Below this sum of the players' travel the memo holds.
  std::int64_t until_ = std::numeric_limits<std::int64_t>::min();
  Box box_;
  double limit_ = 0.0;
};

}  // namespace nearsight
