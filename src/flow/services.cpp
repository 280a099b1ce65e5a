/*
 * Copies one pad out of the frame's stored input, so the corrections never touch the input itself.
 */
#include "flow/services.hpp"

#include <algorithm>
#include <cmath>

namespace nearsight {

PadState Services::pad(int index) const {
  if (index < 0 || index >= kPadCount) return {};
  const PadSlot& slot = input_.pads[static_cast<std::size_t>(index)];
  if (!slot.connected) return {};
  PadState state = slot.state;
  // NaN is tested first because std::clamp would hand it straight back.
  const auto clamp_stick = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -1.0, 1.0); };
  state.lh = clamp_stick(state.lh);
  state.ly = clamp_stick(state.ly);
  return state;
}

}  // namespace nearsight
