#pragma once
// Where the game keeps what is the player's: the finished runs in the data directory
// ($XDG_DATA_HOME/nearsight, else ~/.local/share/nearsight) and the settings in the config
// directory ($XDG_CONFIG_HOME/nearsight, else ~/.config/nearsight). As the XDG rule has it, a
// relative XDG_* path is ignored, and so is a relative HOME.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace nearsight {

// Reads an environment variable; none when it is not set.
using Environment = std::function<std::optional<std::string>(const char* name)>;
Environment process_environment();

struct UserDir {
  std::optional<std::filesystem::path> path;
  std::string why_none;  // when there is no path: the reason, for the player
};

UserDir data_dir(const Environment& env = process_environment());
UserDir config_dir(const Environment& env = process_environment());

}  // namespace nearsight
