#pragma once
// An instance of a game object in the current room. Objects are subclasses; "declared under" is
// C++ inheritance, and a child's handler calls its parent's where the game runs the parent's first.

#include <cstdint>
#include <string_view>

#include "flow/box.hpp"
#include "flow/kinds.hpp"
#include "platform/types.hpp"

namespace nearsight {

class Room;

// Walks an object's own numeric fields, under the names the game gives them. The same walk serves
// the per-instance parameters of level data and the runner's trace.
class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;
  virtual void field(std::string_view name, int& value) = 0;
  virtual void field(std::string_view name, std::int64_t& value) = 0;
  virtual void field(std::string_view name, double& value) = 0;
};

class Instance {
 public:
  explicit Instance(const ObjectInfo& info) : info_(info) {}
  virtual ~Instance() = default;
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // Handlers, run by the frame loop. A class without a handler of its own runs its parent's.
  virtual void create(Room& /*room*/) {}
  virtual void update(Room& /*room*/) {}
  // Whether this instance's update can change nothing for the rest of the visit, whatever else
  // happens in the room. Asked once, when the room has been entered; such an update is never
  // run, which spares a still maze a call per wall and frame. A class that overrides `update`
  // below one that says yes says no again.
  [[nodiscard]] virtual bool idle_update() const { return false; }
  // The kinds whose overlapping instances this instance's touch handler runs for; 0: none. The
  // same for the whole visit: the room asks once, when it has been entered.
  [[nodiscard]] virtual KindMask touches() const { return 0; }
  virtual void touch(Room& /*room*/, Instance& /*other*/) {}
  // Without a draw of its own an instance draws its sprite plainly at its position.
  virtual void draw(Room& room);

  virtual void visit_fields(FieldVisitor& /*visitor*/) {}

  [[nodiscard]] std::string_view obj() const { return info_.name; }
  [[nodiscard]] KindMask kinds() const { return info_.kinds; }
  [[nodiscard]] bool is(KindMask kinds) const { return (info_.kinds & kinds) != 0; }
  [[nodiscard]] bool has_sprite() const { return info_.has_sprite; }

  [[nodiscard]] Box box() const { return {x, y, w_, h_}; }
  [[nodiscard]] SpriteId sprite() const { return sprite_; }
  // The sprite sets the box: its size is the sprite's.
  void set_sprite(SpriteId sprite, int width, int height) {
    sprite_ = sprite;
    w_ = width;
    h_ = height;
  }

  // From now on no query finds this instance; it finishes the handler it is running and then
  // runs and draws nothing more in this visit.
  void remove() { alive_ = false; }
  [[nodiscard]] bool alive() const { return alive_; }
  // Only a room going back to a state of its visit that it saved (Room::restore) brings a
  // removed instance back.
  void set_alive(bool alive) { alive_ = alive; }

  // The instance's index in its room's layout, stable for a visit.
  [[nodiscard]] int id() const { return id_; }
  void set_id(int id) { id_ = id; }

  int x = 0;
  int y = 0;

 private:
  const ObjectInfo& info_;
  SpriteId sprite_ = kNoSprite;
  int w_ = 0;
  int h_ = 0;
  int id_ = 0;
  bool alive_ = true;
};

}  // namespace nearsight
