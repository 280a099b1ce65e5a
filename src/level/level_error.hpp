#pragma once
// A fault in level data: its message names the file and the place, and is one line.

#include <stdexcept>

namespace nearsight {

class LevelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace nearsight
