#pragma once
// The plain wall `wall_obj`: a solid that never moves, the building block of every maze.

#include "flow/instance.hpp"

namespace nearsight {

class Wall : public Instance {
 public:
  static constexpr ObjectInfo info = declare("wall_obj", Kind::wall_obj, kSolid);
  Wall() : Wall(info) {}

 protected:
  explicit Wall(const ObjectInfo& object) : Instance(object) {}
};

}  // namespace nearsight
