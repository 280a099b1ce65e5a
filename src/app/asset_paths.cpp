/*
 * Looks for assets relative to the running executable and falls back to a path fixed when the game
 * was compiled.
 */
#include "app/asset_paths.hpp"

#include <system_error>

namespace nearsight {

std::filesystem::path assets_dir() {
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    // /opt/g/bin/nearsight gives /opt/g/share/nearsight/assets.
    const auto installed = exe.parent_path().parent_path() / "share" / "nearsight" / "assets";
    if (std::filesystem::is_directory(installed, error)) return installed;
  }
  return NEARSIGHT_SOURCE_ASSETS;
}

}  // namespace nearsight
