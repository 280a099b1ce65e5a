#pragma once
// The spike `spike_obj`: a patrolling hazard, never a solid. It passes through the player,
// creepers and other spikes, stops and turns round at solids, and is shaded from the spike ramp.

#include "flow/instance.hpp"
#include "objects/patrol.hpp"
#include "visibility/colour_ramp.hpp"
#include "visibility/visibility.hpp"

namespace nearsight {

class Spike : public Instance {
 public:
  static constexpr ObjectInfo info = declare("spike_obj", Kind::spike_obj, kHazard);
  Spike() : Spike(info) {}

  // Counts every solid: a spike is none, so it never finds itself.
  void update(Room& room) override { patrol.step(room, *this, /*leave_self_out=*/false); }
  void draw(Room& room) override;
  void visit_fields(FieldVisitor& visitor) override;

  Patrol patrol;
  int g = 0;  // the shade index of the last draw
  const ColourRamp* rgb_lut = &spike_ramp();

 protected:
  explicit Spike(const ObjectInfo& object) : Instance(object) {}

 private:
  ShadeMemo shade_memo_;
};

}  // namespace nearsight
