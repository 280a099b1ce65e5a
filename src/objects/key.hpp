#pragma once
// The key `keyObj`: taken by touch, and faded in as the player comes near. The orbiting key is
// declared under it and takes its touch and its draw as they stand.

#include "flow/instance.hpp"

namespace nearsight {

class Key : public Instance {
 public:
  static constexpr ObjectInfo info = declare("keyObj", Kind::keyObj);
  Key() : Key(info) {}

  [[nodiscard]] KindMask touches() const override { return kPlayer; }
  // Plays `keysound` and removes the key: it is taken once, however long the player stays.
  void touch(Room& room, Instance& player) override;
  void draw(Room& room) override;
  void visit_fields(FieldVisitor& visitor) override;

  double g = 0.0;  // the opacity of the last draw

 protected:
  explicit Key(const ObjectInfo& object) : Instance(object) {}
};

}  // namespace nearsight
