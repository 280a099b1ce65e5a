/*
 * Maintains the per-cell linked lists that box queries walk. A changed box goes to refile, which
 * takes the id off its old list before linking it into the new one; forget only takes it off.
 * reset must run first, since it sizes the arrays that ids index.
 */
#include "flow/spatial_index.hpp"

namespace nearsight {

void SpatialIndex::reset(int room_width, int room_height, std::size_t id_count) {
  const auto cells = [](int side, int& cell) {
    const std::int64_t length = std::max(1, side);
    // Rounded up so a side never needs more than kMaxCells cells: a length of 40000 gives cells of
    // 40 and 1000 of them.
    cell = static_cast<int>(std::max<std::int64_t>(kCell, (length + kMaxCells - 1) / kMaxCells));
    return static_cast<int>((length + cell - 1) / cell);
  };
  columns_ = cells(room_width, cell_width_);
  rows_ = cells(room_height, cell_height_);
  head_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), kNone);
  next_.assign(id_count, kNone);
  prev_.assign(id_count, kNone);
  cell_.assign(id_count, kNone);
  filed_.assign(id_count, Box{});
  big_.clear();
  big_.reserve(id_count);
}

void SpatialIndex::refile(int id, const Box& box) {
  const auto slot = static_cast<std::size_t>(id);
  int cell = kNone;
  if (box.w > 0 && box.h > 0) {
    cell = (box.w > cell_width_ || box.h > cell_height_)
               ? kBig
               : static_cast<int>(cell_index(column(box.x), row(box.y)));
  }
  // A large box that changes but stays large also ends here, so big_ never holds an id twice.
  if (cell == cell_[slot]) return;
  unlink(id);
  cell_[slot] = cell;
  if (cell == kBig) {
    big_.push_back(id);
  } else if (cell != kNone) {
    const auto at = static_cast<std::size_t>(cell);
    prev_[slot] = kNone;
    next_[slot] = head_[at];
    if (head_[at] != kNone) prev_[static_cast<std::size_t>(head_[at])] = id;
    head_[at] = id;
  }
}

void SpatialIndex::forget(int id) {
  unlink(id);
  cell_[static_cast<std::size_t>(id)] = kNone;
  // Without this, placing the same box again would compare equal in place and leave the id
  // unfiled.
  filed_[static_cast<std::size_t>(id)] = Box{};
}

void SpatialIndex::unlink(int id) {
  const auto slot = static_cast<std::size_t>(id);
  const int cell = cell_[slot];
  if (cell == kNone) return;
  if (cell == kBig) {
    big_.erase(std::find(big_.begin(), big_.end(), id));
    return;
  }
  const int before = prev_[slot];
  const int after = next_[slot];
  if (before != kNone) {
    next_[static_cast<std::size_t>(before)] = after;
  } else {
    head_[static_cast<std::size_t>(cell)] = after;
  }
  if (after != kNone) prev_[static_cast<std::size_t>(after)] = before;
}

}  // namespace nearsight
