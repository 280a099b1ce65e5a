#include "adapters/sdl/keyboard_stick.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

namespace nearsight {

namespace {

// One frame of the ease: the stick value of a straight move, and of each axis on a diagonal.
struct Deflection {
  double straight;
  double diagonal;
};

// Pixels a frame at 11.1: 3 (diagonal 2 + 2), 6 (4 + 4), 9 (6 + 6), 11 (7 + 7).
constexpr std::array<Deflection, 7> kEase = {{
    {0.27, 0.18},
    {0.27, 0.18},
    {0.54, 0.36},
    {0.54, 0.36},
    {0.81, 0.54},
    {0.81, 0.54},
    {1.0, 0.63},
}};
constexpr int kFullEase = static_cast<int>(kEase.size());
// Walking holds the ease at the last of its 3-pixel frames, so that letting go of the walk key
// goes on to 6 pixels next.
constexpr int kWalkEase = 2;

int sign(double value) { return (value > 0.0) - (value < 0.0); }

}  // namespace

KeyboardStick ease_keyboard(const KeyboardKeys& keys, const KeyboardStick& last) {
  const int h = static_cast<int>(keys.right) - static_cast<int>(keys.left);
  const int v = static_cast<int>(keys.down) - static_cast<int>(keys.up);
  if (h == 0 && v == 0) return {};
  const bool reversed = h * sign(last.lh) < 0 || v * sign(last.ly) < 0;
  int ease = std::min((reversed ? 0 : last.ease) + 1, kFullEase);
  if (keys.walk) ease = std::min(ease, kWalkEase);
  const Deflection& deflection = kEase[static_cast<std::size_t>(ease - 1)];
  const double value = h != 0 && v != 0 ? deflection.diagonal : deflection.straight;
  return {ease, h * value, v * value};
}

}  // namespace nearsight
