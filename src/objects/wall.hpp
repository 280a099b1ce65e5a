#pragma once
// Walls: the solids every maze is built of, drawn by their distance to the player. Any wall can
// be locked; a locked wall shows the lock sprite and stands until the room holds no key at all,
// then removes itself. A lock belongs to no key in particular: every locked wall of the room
// opens on the frame after the last key is taken.

#include <optional>
#include <string_view>

#include "flow/instance.hpp"
#include "visibility/colour_ramp.hpp"
#include "visibility/visibility.hpp"

namespace nearsight {

// The sprite a locked wall shows.
inline constexpr std::string_view kLockedSprite = "Locked";

// What every lockable wall has: the wall ramp, the lock, the lock test and the shaded draw. It is
// not a game object of its own; the plain wall and the orbiting walls are built on it.
class LockableWall : public Instance {
 public:
  // Finds the lock sprite; the other fields start at their creation defaults below.
  void create(Room& room) override;
  void visit_fields(FieldVisitor& visitor) override;

  int lockedd = 0;  // 1 while locked; only level data sets it, and nothing sets it back
  int g = 0;        // the shade index of the last draw
  const ColourRamp* rgb_lut = &wall_ramp();

  [[nodiscard]] bool locked() const { return lockedd != 0; }

 protected:
  explicit LockableWall(const ObjectInfo& object) : Instance(object) {}

  // A locked wall removes itself once no key is left in the room. The handler that runs it
  // goes on to its end: an orbiting wall still makes its move in that frame.
  void lock_test(Room& room);
  // Shaded from the wall ramp with `factor`, in the lock sprite while locked.
  void draw_wall(Room& room, double factor);

  ShadeMemo shade_memo_;

 private:
  std::optional<SpriteId> locked_sprite_;
};

// The plain wall `wall_obj`: still, with its distance factor `D` (5 in the title room, where the
// demo runner sets it, so that the title's maze is lit farther around the runner).
class Wall : public LockableWall {
 public:
  static constexpr ObjectInfo info = declare("wall_obj", Kind::wall_obj, kSolid);
  Wall() : Wall(info) {}

  void update(Room& room) override { lock_test(room); }
  // Only level data locks a wall, so an open wall's lock test never does anything.
  [[nodiscard]] bool idle_update() const override { return !locked(); }
  void draw(Room& room) override { draw_wall(room, D); }
  void visit_fields(FieldVisitor& visitor) override;

  double D = kLevelWallFactor;

 protected:
  explicit Wall(const ObjectInfo& object) : LockableWall(object) {}
};

}  // namespace nearsight
