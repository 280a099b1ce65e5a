#pragma once
// The spike `spike_obj`: a hazard, never a solid. Here it stands still.

#include "flow/instance.hpp"

namespace nearsight {

class Spike : public Instance {
 public:
  static constexpr ObjectInfo info = declare("spike_obj", Kind::spike_obj, kHazard);
  Spike() : Spike(info) {}

 protected:
  explicit Spike(const ObjectInfo& object) : Instance(object) {}
};

}  // namespace nearsight
