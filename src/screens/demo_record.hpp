#pragma once
// The title demo's recorded left-stick samples: one row a frame, in whole hundredths (the stick
// gives multiples of 0.01), horizontal then vertical, with the player's sense (right and down
// are positive). The rows belong to the title room's maze: nearsight-make-demo makes them from
// that room and a route, and they steer the runner through it and nowhere else.

#include <array>
#include <cstdint>

namespace nearsight {

inline constexpr int kDemoRows = 1226;

struct DemoSample {
  std::int8_t h = 0;  // hundredths, -100 to 100
  std::int8_t v = 0;
};

// Row r of the record (numbered from 1) is element r - 1.
extern const std::array<DemoSample, kDemoRows> kDemoRecord;

// A sample as the stick value it stands for.
constexpr double demo_stick(std::int8_t hundredths) { return hundredths / 100.0; }

}  // namespace nearsight
