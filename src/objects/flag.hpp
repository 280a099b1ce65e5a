#pragma once
// The flag `flag_obj`: touching it sends the player to the next room.

#include "flow/instance.hpp"

namespace nearsight {

class Flag : public Instance {
 public:
  static constexpr ObjectInfo info = declare("flag_obj", Kind::flag_obj);
  Flag() : Flag(info) {}

 protected:
  explicit Flag(const ObjectInfo& object) : Instance(object) {}
};

}  // namespace nearsight
