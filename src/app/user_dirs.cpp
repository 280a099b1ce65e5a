/*
 * Picks the game's directory from an injected environment lookup: the XDG variable when it holds
 * an absolute path, else a fixed place under HOME, else no path and a reason.
 */
#include "app/user_dirs.hpp"

#include <cstdlib>

namespace nearsight {

Environment process_environment() {
  return [](const char* name) -> std::optional<std::string> {
    // The text is copied because a later change of the environment may invalidate the pointer.
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

namespace {

UserDir user_dir(const Environment& env, const char* variable, const char* under_home) {
  if (const auto value = env(variable); value && std::filesystem::path(*value).is_absolute()) {
    return {std::filesystem::path(*value) / "nearsight", ""};
  }
  if (const auto home = env("HOME"); home && std::filesystem::path(*home).is_absolute()) {
    // `under_home` must stay relative: appending an absolute path would replace the home
    // directory.
    return {std::filesystem::path(*home) / under_home / "nearsight", ""};
  }
  return {std::nullopt, std::string("neither ") + variable + " nor HOME is an absolute path"};
}

}  // namespace

UserDir data_dir(const Environment& env) { return user_dir(env, "XDG_DATA_HOME", ".local/share"); }
UserDir config_dir(const Environment& env) { return user_dir(env, "XDG_CONFIG_HOME", ".config"); }

}  // namespace nearsight
