#pragma once
// The flag `flag_obj`: touching it sends the player to the next room. It stays invisible until
// the player has once come within a twentieth of the room's width, and then stays shown.

#include "flow/instance.hpp"

namespace nearsight {

class Flag : public Instance {
 public:
  static constexpr ObjectInfo info = declare("flag_obj", Kind::flag_obj);
  Flag() : Flag(info) {}

  // The reveal test, among the frame's updates: it measures to where the player is right then.
  void update(Room& room) override;
  void draw(Room& room) override;
  void visit_fields(FieldVisitor& visitor) override;

  int g = 0;  // 0 hidden, 1 shown; hidden from creation

 protected:
  explicit Flag(const ObjectInfo& object) : Instance(object) {}
};

}  // namespace nearsight
