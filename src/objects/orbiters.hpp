#pragma once
// The four orbiters, all travelling the same closed loop: the orbiting walls `wall_obj_orb`
// (clockwise) and `wall_obj_ant` (counterclockwise), the orbiting flag `flag_obj_rot` and the
// orbiting key `keyRot`.

#include "objects/flag.hpp"
#include "objects/key.hpp"
#include "objects/orbit.hpp"
#include "objects/wall.hpp"

namespace nearsight {

// An orbiting wall: a lockable solid, shaded with the movers' factor, that pushes every player
// and one creeper per axis out of its way. A locked one orbits until its lock test removes it,
// and in that frame still pushes and moves once more.
class OrbitingWall : public LockableWall {
 public:
  void update(Room& room) override;
  void draw(Room& room) override;
  void visit_fields(FieldVisitor& visitor) override;

  Orbit orbit;

 protected:
  OrbitingWall(const ObjectInfo& object, double speed) : LockableWall(object), orbit(speed) {}

 private:
  // Tested with the wall's box where it stands before its own move, in this order: the players
  // horizontally, then vertically, then the first creeper horizontally, then vertically. A
  // player is pushed one pixel beyond the step, a creeper by the step alone. Nothing tests where
  // they land: one pushed into a solid is crushed, or removes itself, on its next update.
  void push(Room& room) const;
};

class WallOrb : public OrbitingWall {
 public:
  static constexpr ObjectInfo info = declare("wall_obj_orb", Kind::wall_obj_orb, kSolid);
  WallOrb() : OrbitingWall(info, 1.0) {}
};

class WallAnt : public OrbitingWall {
 public:
  static constexpr ObjectInfo info = declare("wall_obj_ant", Kind::wall_obj_ant, kSolid);
  WallAnt() : OrbitingWall(info, -1.0) {}
};

// The orbiting flag: a flag in every way, found by the player's flag check anywhere on its loop.
// Its reveal test uses where it stood before this frame's step.
class OrbitingFlag : public Flag {
 public:
  static constexpr ObjectInfo info = declare("flag_obj_rot", Kind::flag_obj_rot, Flag::info.kinds);
  OrbitingFlag() : Flag(info) {}

  void update(Room& room) override;
  void visit_fields(FieldVisitor& visitor) override;

  Orbit orbit{1.0};
};

// The orbiting key: a key in every way, taken wherever it is on its loop.
class OrbitingKey : public Key {
 public:
  static constexpr ObjectInfo info = declare("keyRot", Kind::keyRot, Key::info.kinds);
  OrbitingKey() : Key(info) {}

  void update(Room& room) override;
  void visit_fields(FieldVisitor& visitor) override;

  Orbit orbit{1.0};
};

}  // namespace nearsight
