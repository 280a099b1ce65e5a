/*
 * Keeps a bitmap of the room's cells: reset sizes or clears it for a frame, mark sets the bits
 * under a box, and any tests them. Both go through cells_of, so they round a box outward in the
 * same way and an overlap in pixels is never missed. They share a band of marked rows, which mark
 * widens, any searches within and reset clears. Until the first reset the room is 0 x 0 and each
 * box clips to nothing.
 */
#include "adapters/sdl/drawn_area.hpp"

#include <algorithm>
#include <cstddef>

namespace nearsight {

namespace {

constexpr int kWordBits = 64;

// Bits `first` to `last` of a word, both counted from its lowest bit.
constexpr std::uint64_t bits_from_to(int first, int last) {
  // Shifting a 64-bit word by 64 is undefined, so bit 63 has its own case. For bits 2 to 4: 31 &
  // ~3 = 28, binary 11100.
  const std::uint64_t up_to_last =
      last == kWordBits - 1 ? ~std::uint64_t{0} : (std::uint64_t{1} << (last + 1)) - 1;
  return up_to_last & ~((std::uint64_t{1} << first) - 1);
}

}  // namespace

void DrawnArea::reset(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width != width_ || height != height_) {
    width_ = width;
    height_ = height;
    shift_ = 0;
    const auto cells = [&] {
      const std::int64_t side = std::int64_t{1} << shift_;
      return ((width_ + side - 1) / side) * ((height_ + side - 1) / side);
    };
    while (cells() > kMostCells) ++shift_;
    // Rounded up, so that a last, partial cell still has its bit.
    const int columns = (width_ + (1 << shift_) - 1) >> shift_;
    const int rows = (height_ + (1 << shift_) - 1) >> shift_;
    words_per_row_ = (columns + kWordBits - 1) / kWordBits;
    bits_.assign(static_cast<std::size_t>(words_per_row_) * static_cast<std::size_t>(rows), 0);
    first_marked_row_ = end_marked_row_ = 0;
    return;
  }
  // At an unchanged size, bits can be set only in the marked rows.
  if (first_marked_row_ < end_marked_row_) {
    const auto first =
        static_cast<std::size_t>(first_marked_row_) * static_cast<std::size_t>(words_per_row_);
    const auto end =
        static_cast<std::size_t>(end_marked_row_) * static_cast<std::size_t>(words_per_row_);
    std::fill(bits_.begin() + static_cast<std::ptrdiff_t>(first),
              bits_.begin() + static_cast<std::ptrdiff_t>(end), 0);
  }
  first_marked_row_ = end_marked_row_ = 0;
}

PixelBox DrawnArea::clipped(PixelBox box) const {
  box.left = std::max(box.left, 0);
  box.top = std::max(box.top, 0);
  box.right = std::min(box.right, width_);
  box.bottom = std::min(box.bottom, height_);
  return box;
}

PixelBox DrawnArea::cells_of(PixelBox box) const {
  box = clipped(box);
  if (box.empty()) return {};
  // Cells from the one holding the first pixel to the one holding the last, inclusive.
  return {box.left >> shift_, box.top >> shift_, ((box.right - 1) >> shift_) + 1,
          ((box.bottom - 1) >> shift_) + 1};
}

void DrawnArea::mark(PixelBox box) {
  const PixelBox cells = cells_of(box);
  if (cells.empty()) return;
  // An empty band is replaced, not widened: its zeros would pull the top up to row 0.
  if (first_marked_row_ == end_marked_row_) {
    first_marked_row_ = cells.top;
    end_marked_row_ = cells.bottom;
  } else {
    first_marked_row_ = std::min(first_marked_row_, cells.top);
    end_marked_row_ = std::max(end_marked_row_, cells.bottom);
  }
  const int first_word = cells.left / kWordBits;
  const int last_word = (cells.right - 1) / kWordBits;
  for (int row = cells.top; row < cells.bottom; ++row) {
    std::uint64_t* words = bits_.data() + static_cast<std::ptrdiff_t>(row) * words_per_row_;
    for (int word = first_word; word <= last_word; ++word) {
      // Only the end words are partial: cells 60 to 69 set bits 60 to 63 of word 0 and bits 0 to 5
      // of word 1.
      const int from = word == first_word ? cells.left % kWordBits : 0;
      const int to = word == last_word ? (cells.right - 1) % kWordBits : kWordBits - 1;
      words[word] |= bits_from_to(from, to);
    }
  }
}

bool DrawnArea::any(PixelBox box) const {
  const PixelBox cells = cells_of(box);
  if (cells.empty()) return false;
  // With nothing marked the band ends at 0, so the loop does not run.
  const int top = std::max(cells.top, first_marked_row_);
  const int bottom = std::min(cells.bottom, end_marked_row_);
  const int first_word = cells.left / kWordBits;
  const int last_word = (cells.right - 1) / kWordBits;
  for (int row = top; row < bottom; ++row) {
    const std::uint64_t* words = bits_.data() + static_cast<std::ptrdiff_t>(row) * words_per_row_;
    for (int word = first_word; word <= last_word; ++word) {
      const int from = word == first_word ? cells.left % kWordBits : 0;
      const int to = word == last_word ? (cells.right - 1) % kWordBits : kWordBits - 1;
      if ((words[word] & bits_from_to(from, to)) != 0) return true;
    }
  }
  return false;
}

}  // namespace nearsight
