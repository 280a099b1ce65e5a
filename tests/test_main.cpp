// The test program's main: under CTest every test already runs on a HOME and XDG directories of
// its own (tests/hermetic.cmake); run by hand, the whole program gets a scratch tree instead, so
// that no test reads or changes the records and settings of the person running it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/scratch_home.hpp"

namespace {

class ScratchHomeForTheRun : public ::testing::Environment {
 public:
  void SetUp() override {
    home_.emplace();
    home_->use_in_this_process();
  }
  void TearDown() override { home_.reset(); }

 private:
  std::optional<nearsight::testing::ScratchHome> home_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const std::string marker(nearsight::testing::ScratchHome::kMarker);
  if (std::getenv(marker.c_str()) == nullptr) {
    ::testing::AddGlobalTestEnvironment(new ScratchHomeForTheRun);
  }
  return RUN_ALL_TESTS();
}
