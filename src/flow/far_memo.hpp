#pragma once

#include <cstdint>

#include "flow/box.hpp"

namespace nearsight {

// What a drawn object remembers of being farther than a limit from every player: by how much,
// and how far the players had travelled when it was measured. A player that travels t pixels
// comes at most t pixels nearer, so until the players have travelled that margin less a pixel
// (kept against rounding) the object is still beyond the limit without measuring it again.
class FarMemo {
 public:
  [[nodiscard]] bool holds(const Box& box, double limit, std::int64_t travel) const {
    return valid_ && box == box_ && limit == limit_ &&
           static_cast<double>(travel - travel_) < margin_ - 1.0;
  }
  void remember(const Box& box, double limit, std::int64_t travel, double margin) {
    valid_ = true;
    box_ = box;
    limit_ = limit;
    travel_ = travel;
    margin_ = margin;
  }
  void forget() { valid_ = false; }

 private:
  bool valid_ = false;
  Box box_;
  double limit_ = 0.0;
  std::int64_t travel_ = 0;
  double margin_ = 0.0;
};

}  // namespace nearsight
