#pragma once
// The spike `spike_obj`: a hazard, never a solid, shaded from the spike ramp. Here it stands
// still.

#include "flow/instance.hpp"
#include "visibility/colour_ramp.hpp"

namespace nearsight {

class Spike : public Instance {
 public:
  static constexpr ObjectInfo info = declare("spike_obj", Kind::spike_obj, kHazard);
  Spike() : Spike(info) {}

  void draw(Room& room) override;
  void visit_fields(FieldVisitor& visitor) override;

  int g = 0;  // the shade index of the last draw
  const ColourRamp* rgb_lut = &spike_ramp();

 protected:
  explicit Spike(const ObjectInfo& object) : Instance(object) {}
};

}  // namespace nearsight
