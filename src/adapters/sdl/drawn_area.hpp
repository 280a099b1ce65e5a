#pragma once
// Which pixels of the room something drawn this frame may have changed: a bit a pixel, a row of
// the room a run of 64-bit words. The canvas asks it whether a draw that leaves plain background
// as it is would land on anything drawn before it in the frame; a draw that would not is saved.
//
// An answer errs only toward "drawn": a room too big for a bit a pixel is kept in cells of a few
// pixels, and a cell counts as drawn when any of its pixels is.

#include <cstdint>
#include <vector>

namespace nearsight {

// A rectangle of room pixels, left and top in it, right and bottom just past it.
struct PixelBox {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  [[nodiscard]] bool empty() const { return right <= left || bottom <= top; }
};

class DrawnArea {
 public:
  // Starts a frame over a room of that size, nothing drawn. Keeps its storage from frame to frame.
  void reset(int width, int height);
  // What of `box` lies in the room; the rest of it is never seen.
  [[nodiscard]] PixelBox clipped(PixelBox box) const;

  void mark(PixelBox box);
  // Whether anything marked this frame lies in `box`.
  [[nodiscard]] bool any(PixelBox box) const;

  // A room of more pixels than this is kept in cells of 2 x 2 pixels or more: 128 KiB of bits.
  static constexpr std::int64_t kMostCells = std::int64_t{1} << 20;

 private:
  // `box` clipped and turned into cells, or an empty box.
  [[nodiscard]] PixelBox cells_of(PixelBox box) const;

  int width_ = 0;
  int height_ = 0;
  int shift_ = 0;  // a cell is 2^shift_ pixels on a side
  int words_per_row_ = 0;
  std::vector<std::uint64_t> bits_;
  int first_marked_row_ = 0;  // rows of cells marked since the reset: only these need clearing
  int end_marked_row_ = 0;
};

}  // namespace nearsight
