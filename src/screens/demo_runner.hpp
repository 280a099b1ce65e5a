#pragma once
// The title demo's runner `screen_pl`: a player whose left stick is the recorded table, one row a
// frame, that jumps back to where it started after the last row and plays the table again. It
// lights the title room's walls farther out than a level's, so the maze shows around it.

#include <array>
#include <vector>

#include "flow/player.hpp"
#include "screens/demo_record.hpp"

namespace nearsight {

class DemoRunner : public Player {
 public:
  // Of the player's kind, so walls shade, keys fade and flags reveal by its distance.
  static constexpr ObjectInfo info = declare("screen_pl", Kind::screen_pl, Player::info.kinds);
  DemoRunner() : Player(info) {}

  void create(Room& room) override;
  void update(Room& room) override;
  void draw(Room& room) override;
  void visit_fields(FieldVisitor& visitor) override;

  int startx = 0;
  int starty = 0;
  int step = 1;  // the record row the next update reads
  // Rows 1 to rows() of (horizontal, vertical) stick values; row 0 is never read. The game's own
  // record (kDemoRows rows) unless the room's layout brings a demo of its own (a level pack's
  // title maze); a title whose layout has no demo for its maze has no runner: it removes itself.
  std::vector<std::array<double, 2>> record;
  [[nodiscard]] int rows() const { return static_cast<int>(record.size()) - 1; }
};

}  // namespace nearsight
