#pragma once
// The boot screen's object `romobj`: the boot image over the whole room and the chime `amiga`,
// then the title room after 150 updates. It reads no pad: nothing shortens or lengthens it.

#include "flow/instance.hpp"

namespace nearsight {

class BootScreen : public Instance {
 public:
  static constexpr ObjectInfo info = declare("romobj", Kind::romobj);
  BootScreen() : Instance(info) {}

  static constexpr int kShownUpdates = 150;

  void create(Room& room) override;
  void update(Room& room) override;
  void draw(Room& room) override;
  void visit_fields(FieldVisitor& visitor) override;

  int c = 0;  // updates since creation
  // The image is stretched to the room on each axis on its own, never letterboxed.
  double xscale = 1.0;
  double yscale = 1.0;
};

}  // namespace nearsight
