#pragma once
// The moving block `movingblock`: a patrolling solid, declared under the plain wall. It stops the
// player, creepers and other patrollers like any wall, leaves itself out of its own solid tests,
// and pushes the player ahead of it; a player it drives into a wall is crushed.

#include "objects/patrol.hpp"
#include "objects/wall.hpp"

namespace nearsight {

class MovingBlock : public Wall {
 public:
  static constexpr ObjectInfo info = declare("movingblock", Kind::movingblock, Wall::info.kinds);
  MovingBlock() : Wall(info) {}

  // The wall's update (its lock test) first, then the patrol, then the push, which moves every
  // player one pixel further than the block's step, so the player travels ahead of the block.
  void update(Room& room) override;
  [[nodiscard]] bool idle_update() const override { return false; }
  // Shaded from the wall ramp with the movers' factor, and never in the lock sprite.
  void draw(Room& room) override;
  void visit_fields(FieldVisitor& visitor) override;

  Patrol patrol;
};

}  // namespace nearsight
