#pragma once
// A HOME and XDG user directories of a program's own: fresh and empty, under the system's
// temporary directory, removed when done. A test or a benchmark that starts the game runs on one,
// so that the records and settings of whoever runs it are neither read nor changed: a damaged
// records.txt there would be set aside, a saved fullscreen would change how the game starts.
// CTest gives every test of the suite such a tree (tests/hermetic.cmake); this is the same for a
// program run by hand.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nearsight::testing {

class ScratchHome {
 public:
  // The variables a scratch tree stands in for, each with its directory in the tree. The runtime
  // directory is the owner's alone, as a desktop session's is; the display and sound libraries
  // refuse one that is not.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kDirs = {{
      {"HOME", "home"},
      {"XDG_DATA_HOME", "data"},
      {"XDG_CONFIG_HOME", "config"},
      {"XDG_STATE_HOME", "state"},
      {"XDG_CACHE_HOME", "cache"},
      {"XDG_RUNTIME_DIR", "runtime"},
  }};
  // Set to the tree's root wherever the variables point into a scratch tree, by CTest or by
  // use_in_this_process: a test program that finds it set has its tree already.
  static constexpr std::string_view kMarker = "NEARSIGHT_TEST_SCRATCH";

  // Makes the tree; throws std::filesystem::filesystem_error if it cannot.
  ScratchHome();
  // Removes the tree and all that was written in it.
  ~ScratchHome();
  ScratchHome(const ScratchHome&) = delete;
  ScratchHome& operator=(const ScratchHome&) = delete;

  [[nodiscard]] const std::filesystem::path& root() const { return root_; }
  // "HOME=...", "XDG_DATA_HOME=...", ... and the marker: the entries of a child's environment.
  [[nodiscard]] std::vector<std::string> environment() const;
  // Points this process's variables, and so its children's, at the tree for as long as it runs.
  void use_in_this_process() const;

 private:
  std::filesystem::path root_;
};

}  // namespace nearsight::testing
