/*
 * Expands one seed into a repeatable stream of 64-bit words and shapes them into ranges and stick
 * values. Each draw advances the shared state, so adding, removing or reordering draws changes
 * everything that follows for the same seed.
 */
#include "soak/random.hpp"

#include <algorithm>
#include <cmath>

#include "flow/player.hpp"

namespace nearsight::soak {

namespace {

std::uint64_t splitmix64(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

Random::Random(std::uint64_t seed) {
  // `seed` moves on with each call, giving four distinct words. They cannot all be zero, a state
  // the generator would never leave.
  for (auto& word : state_) word = splitmix64(seed);
}

std::uint64_t Random::next() {
  const std::uint64_t result = rotl(state_[1] * 5, 7) * 9;
  const std::uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = rotl(state_[3], 45);
  return result;
}

std::int64_t Random::between(std::int64_t low, std::int64_t high) {
  // For 0 to 3 the span is 4, and the remainder runs from 0 to 3.
  const auto span = static_cast<std::uint64_t>(high - low) + 1;
  return low + static_cast<std::int64_t>(next() % span);
}

double random_stick(Random& random) {
  const double sign = random.chance(0.5) ? 1.0 : -1.0;
  const double u = random.unit();
  // The thresholds are cumulative: 15% here, then 15%, 8% and 2%, leaving 60% for the plain range.
  if (u < 0.15) {
    constexpr std::array kRestAndEnds = {0.0, -0.0, 1.0, -1.0};
    return kRestAndEnds[static_cast<std::size_t>(random.between(0, std::ssize(kRestAndEnds) - 1))];
  }
  if (u < 0.30) {
    // The edge itself is still inside the dead zone.
    const double edge = Player::kDeadZone;
    switch (random.between(0, 4)) {
      case 0: return sign * edge;
      case 1: return sign * std::nextafter(edge, 1.0);
      case 2: return sign * std::nextafter(edge, 0.0);
      case 3: return sign * (edge + 1e-9);
      default: return sign * (edge - 1e-9);
    }
  }
  if (u < 0.38) {
    // Value x speed at a whole pixel and a half, where the rounding of the displacement turns.
    const auto pixels = static_cast<double>(random.between(0, 10));
    double value = (pixels + 0.5) / Player::kSpeed;
    const std::int64_t nudge = random.between(-1, 1);
    // Steps to the neighbouring double, above or below the half-way value.
    if (nudge != 0) value = std::nextafter(value, nudge > 0 ? 2.0 : 0.0);
    return sign * std::min(value, 1.0);
  }
  if (u < 0.40) return sign * (1.0 + 4.0 * random.unit());
  return 2.0 * random.unit() - 1.0;
}

}  // namespace nearsight::soak
