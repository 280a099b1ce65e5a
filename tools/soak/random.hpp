#pragma once
// The soak's random numbers and the stick values it draws from them. The generator is our own so
// that one seed makes one run with every standard library: the standard distributions are free
// to differ from one library to the next.

#include <array>
#include <cstdint>

namespace nearsight::soak {

// xoshiro256**, seeded through splitmix64 so that nearby seeds give unrelated runs.
class Random {
 public:
  explicit Random(std::uint64_t seed);

  std::uint64_t next();
  // In [0, 1), on the 53 bits a double holds.
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  // In [low, high], both included; `low` <= `high`.
  std::int64_t between(std::int64_t low, std::int64_t high);
  bool chance(double p) { return unit() < p; }

 private:
  std::array<std::uint64_t, 4> state_{};
};

// A left-stick value. Most are anywhere in [-1, 1]; many are the values where the game decides
// something: rest (0 and -0), the stick's ends, the dead zone's edge and the numbers just either
// side of it, and the values whose displacement lies half-way between two whole pixels. A few lie
// beyond the stick's range, as a pad script may give them and the game clamps.
double random_stick(Random& random);

}  // namespace nearsight::soak
