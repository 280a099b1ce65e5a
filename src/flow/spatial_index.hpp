#pragma once
// Where the instances of a room are, in cells of 32 pixels, so that a box query looks only at the
// instances near the box instead of at every instance of the room. A room too large for a grid
// of kMaxCells cells a side gets larger cells.
//
// An instance is filed in the one cell under its top-left corner. Every box that fits in a cell
// (walls, spikes, blocks, keys, the player) overlaps a query only if its corner lies at most a
// cell's size up or left of the query, so a query visits the cells under the query box grown by
// that much. Larger boxes are kept apart and visited by every query. Each cell is a list linked
// through arrays indexed by instance id, so moving an instance from cell to cell allocates nothing.
// Corners outside the room are filed in the nearest border cell, and queries clamp the same way,
// so what lies outside the room is still found.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "flow/box.hpp"

namespace nearsight {

class SpatialIndex {
 public:
  static constexpr int kCell = 32;
  static constexpr int kMaxCells = 1024;

  // Empties the index for a room of this size whose instance ids are below `id_count`. Only this
  // allocates, and only when a room is larger or has more instances than any before it.
  void reset(int room_width, int room_height, std::size_t id_count);

  // Files `id` under `box`, or moves it there; an empty box overlaps nothing and is not filed.
  // Every instance is filed again after its update, and most (walls) never move: a box that is
  // the one filed costs one comparison, one that stays in its cell no more than finding the cell.
  void place(int id, const Box& box) {
    Box& filed = filed_[static_cast<std::size_t>(id)];
    if (box == filed) return;
    filed = box;
    refile(id, box);
  }
  void forget(int id);

  // Calls `visit(id)` for every filed id whose box may overlap `query`, each once, in no order.
  // A `visit` that returns bool ends the walk by returning true: a yes-or-no question stops at
  // its first yes, however many instances are filed where it looks.
  template <class Visit>
  void visit(const Box& query, Visit&& visit) const {
    const auto stop = [&](int id) {
      if constexpr (std::is_same_v<decltype(visit(id)), bool>) {
        return visit(id);
      } else {
        visit(id);
        return false;
      }
    };
    if (query.w <= 0 || query.h <= 0) return;
    for (const int id : big_) {
      if (stop(id)) return;
    }
    const int col0 = column(std::int64_t{query.x} - cell_width_ + 1);
    const int col1 = column(std::int64_t{query.x} + query.w - 1);
    const int row0 = row(std::int64_t{query.y} - cell_height_ + 1);
    const int row1 = row(std::int64_t{query.y} + query.h - 1);
    for (int r = row0; r <= row1; ++r) {
      for (int c = col0; c <= col1; ++c) {
        for (int id = head_[cell_index(c, r)]; id != kNone; id = next_[id]) {
          if (stop(id)) return;
        }
      }
    }
  }

 private:
  static constexpr int kNone = -1;
  static constexpr int kBig = -2;

  // Wide enough that a position near the ends of int cannot overflow on the way.
  static std::int64_t floor_div(std::int64_t v, std::int64_t cell) {
    return v >= 0 ? v / cell : -((-v + cell - 1) / cell);
  }
  [[nodiscard]] int column(std::int64_t x) const {
    return static_cast<int>(std::clamp<std::int64_t>(floor_div(x, cell_width_), 0, columns_ - 1));
  }
  [[nodiscard]] int row(std::int64_t y) const {
    return static_cast<int>(std::clamp<std::int64_t>(floor_div(y, cell_height_), 0, rows_ - 1));
  }
  [[nodiscard]] std::size_t cell_index(int c, int r) const {
    return static_cast<std::size_t>(r) * static_cast<std::size_t>(columns_) +
           static_cast<std::size_t>(c);
  }
  void unlink(int id);
  void refile(int id, const Box& box);

  int cell_width_ = kCell;
  int cell_height_ = kCell;
  int columns_ = 1;
  int rows_ = 1;
  std::vector<int> head_;   // per cell: its first id, or kNone
  std::vector<int> next_;   // per id: the next id in its cell
  std::vector<int> prev_;   // per id: the id before it in its cell, or kNone for the first
  std::vector<int> cell_;   // per id: its cell, kNone when not filed, kBig when kept apart
  std::vector<int> big_;    // the ids of boxes larger than a cell
  std::vector<Box> filed_;  // per id: the box it was last filed under (empty: not filed)
};

}  // namespace nearsight
