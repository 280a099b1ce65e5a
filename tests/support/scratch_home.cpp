/*
 * Builds a uniquely named directory tree and lists it as NAME=value strings, from which this
 * process's own variables are also set, so children and process see the same paths.
 */
#include "support/scratch_home.hpp"

#include <stdlib.h>

#include <system_error>

namespace nearsight::testing {

namespace fs = std::filesystem;

ScratchHome::ScratchHome() {
  std::string name = (fs::temp_directory_path() / "nearsight-home-XXXXXX").string();
  // mkdtemp overwrites the X's in place, so name is the real path only from here on.
  if (mkdtemp(name.data()) == nullptr) {
    throw fs::filesystem_error("cannot make a scratch HOME", fs::path(name),
                               std::error_code(errno, std::generic_category()));
  }
  root_ = name;
  for (const auto& [variable, dir] : kDirs) fs::create_directory(root_ / dir);
  // create_directory leaves the mode to the umask, commonly 0755; this forces 0700.
  fs::permissions(root_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
}

ScratchHome::~ScratchHome() {
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

std::vector<std::string> ScratchHome::environment() const {
  std::vector<std::string> entries;
  for (const auto& [variable, dir] : kDirs) {
    entries.push_back(std::string(variable) + "=" + (root_ / dir).string());
  }
  entries.push_back(std::string(kMarker) + "=" + root_.string());
  return entries;
}

void ScratchHome::use_in_this_process() const {
  for (const std::string& entry : environment()) {
    // Splits at the first '=', so a path containing one stays whole: HOME=/tmp/a=b gives /tmp/a=b.
    const std::size_t equals = entry.find('=');
    setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 1);
  }
}

}  // namespace nearsight::testing
