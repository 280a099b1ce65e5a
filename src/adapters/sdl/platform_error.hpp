#pragma once
// A start-up fault of the real platform: no display, a missing or broken sprite, no font. Its
// message is one line that says what is missing and how to get it; the game prints it and exits
// with status 2. Nothing in the frame loop throws it.

#include <stdexcept>

namespace nearsight {

class PlatformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace nearsight
